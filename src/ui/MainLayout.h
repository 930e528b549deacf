#pragma once

// Where the main window's parts go, in design units (window coordinates unless named).
namespace MainLayout {

inline constexpr int FORM_WIDTH = 905;
inline constexpr int FORM_HEIGHT = 537;
inline constexpr int TOP_STRIP_HEIGHT = 2; // the colour flow bar along the top edge
inline constexpr int LEFT_WIDTH = 254;     // the column with the status and section buttons
inline constexpr int PANEL_WIDTH = 650;    // one section column of the body
inline constexpr int PANEL_LEFT = 260;     // left of the body while it shows the first section
inline constexpr int BODY_TOP = 55;
inline constexpr int BODY_HEIGHT = 455;

// The section buttons in the left column (column coordinates below the top strip).
inline constexpr int SECTION_BUTTON_LEFT = 14;
inline constexpr int SECTION_BUTTON_TOP = 186;
inline constexpr int SECTION_BUTTON_PITCH = 50;
inline constexpr int SECTION_BUTTON_WIDTH = 229;
inline constexpr int SECTION_BUTTON_HEIGHT = 44;

// The icon buttons along the top right.
inline constexpr int ICON_BUTTON_TOP = 8;

} // namespace MainLayout
