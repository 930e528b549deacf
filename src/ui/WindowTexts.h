#pragma once

#include <string_view>

#include <QString>

class QObject;

// The main window's rows in the text table are "frmMain.<object name>.Caption" and ".Hint";
// the window carries this name.
inline constexpr const char* MAIN_WINDOW_NAME = "frmMain";

// The text of Key in the current language; Default when the table has none.
QString TableText(std::string_view Key, std::string_view Default);

// Sets the texts of Part and of every object below it from the main window's rows.
void TranslateWindowPart(QObject* Part);
