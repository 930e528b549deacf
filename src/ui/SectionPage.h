#pragma once

#include <functional>
#include <span>

#include <QString>
#include <QWidget>

#include "session/Section.h"

class TAmbientConfig;
class TLightSession;
class TStyledButton;
struct TWindowDialogs;

// What every section page works with.
struct TSectionContext {
    TAmbientConfig& Config;
    TLightSession& Session;
    const TWindowDialogs& Dialogs;
    // Saves the settings; tells the user when they could not be stored.
    std::function<void()> SaveConfig;
};

// One column of the main window's sliding body: the controls of one section. Each page owns
// its controls, applies the user's choices to the light session and retranslates itself.
class TSectionPage : public QWidget {
    Q_OBJECT

public:
    // Places the page in Section's column of Body.
    TSectionPage(TSection Section, TSectionContext Context, QWidget* Body);

    // The section this page shows.
    TSection Section() const noexcept { return FSection; }
    // True while this is the section chosen to be on screen (also during the slide to it).
    bool Shown() const noexcept;
    // Restores the page's controls for the stored choice and applies it to the light (the
    // section is being shown).
    virtual void ShowChoice() = 0;
    // The window title while the section is shown, in the current language.
    virtual QString Caption() const;
    // Sets every text of the page in the current language.
    virtual void Retranslate();

signals:
    // The title to show has changed while the section is shown (a hovered scheme).
    void CaptionChanged(const QString& Caption);

protected:
    TAmbientConfig& Config() const noexcept { return FContext.Config; }
    TLightSession& Session() const noexcept { return FContext.Session; }
    const TWindowDialogs& Dialogs() const noexcept { return FContext.Dialogs; }
    void SaveConfig() const { FContext.SaveConfig(); }
    // Stores Choice as the sub-index of the section being shown (a click during the slide
    // lands there); false when the stored section number is out of range.
    bool StoreShownChoice(int Choice) const;
    // Gives button Index (1-based) of Buttons the selected look and the focus, and every
    // other the normal look; no button for an Index out of range.
    static void FocusChoice(std::span<TStyledButton* const> Buttons, int Index);

private:
    TSection FSection;
    TSectionContext FContext;
};
