/*
 * Tests the update workflow's prompt text, its failing checks against a service that cannot
 * answer, its translated error texts, the settings file's service address and the confirmation
 * dialog. Each fixture test builds a flow with MakeFlow, starts a check and waits until IsChecking
 * turns false before reading the tray tips collected in Tips or the flow's labels. Tests that
 * switch language call ApplyLanguage on Config before building the flow, and the last of them
 * switches back to Chinese.
 */
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include "UpdateFlowFixture.h"
#include "i18n/Language.h"

namespace {

// The release notes handed to the flow, and the whole prompt expected for them.
struct TPromptCase {
    const char* Notes;
    const char* Expected;
};

// Nothing listens on port 1 of the loopback address: every check fails at once.
TUpdateClientOptions UnreachableService()
{
    TUpdateClientOptions Options;
    Options.ServiceUrl = "https://127.0.0.1:1";
    Options.SignKey = "test-sign-key!";
    return Options;
}

} // namespace

TEST(UpdatePrompt, AddsTheNotesOnlyWhenTheyHoldText)
{
    // Empty and whitespace-only notes give the same prompt with no notes section. Any other notes
    // go in after their heading exactly as received. The current version 1.1.8 is not set in Info.
    const TPromptCase Cases[] = {
        {"", "检测到新版本：2.0.1（当前：1.1.8）\r\n\r\n是否现在更新？"},
        {" \t\r\n ", "检测到新版本：2.0.1（当前：1.1.8）\r\n\r\n是否现在更新？"},
        {" Faster %s\n", // kept as received, untrimmed; no placeholder filled inside
         "检测到新版本：2.0.1（当前：1.1.8）\r\n\r\n更新说明：\r\n Faster "
         "%s\n\r\n\r\n是否现在更新？"},
    };
    for (const TPromptCase& C : Cases) {
        TUpdateInfo Info;
        Info.LatestVersion = "2.0.1";
        Info.Notes = C.Notes;
        EXPECT_EQ(TUpdateWorkflow::BuildUpdatePromptText(Info), Q(C.Expected)) << C.Notes;
    }
}

using UpdateWorkflowOffline = TUpdateFlowFixture;

TEST_F(UpdateWorkflowOffline, SilentStartWithoutServiceShowsTheCurrentVersionAndNoMessage)
{
    MakeFlow(UnreachableService());
    // The spy is attached before StartupCheck so that signals emitted while the check runs are
    // recorded too.
    QSignalSpy Spy(Flow.get(), &TUpdateWorkflow::UpgradeUiStateChanged);
    Flow->StartupCheck();
    // The check is still running when StartupCheck returns, so the result is read only after
    // WaitUntil sees it finish.
    EXPECT_TRUE(Flow->IsChecking());
    ASSERT_TRUE(WaitUntil([this] { return !Flow->IsChecking(); }));

    // The startup check fails silently, unlike the user's check below, which shows one tip.
    EXPECT_TRUE(Tips.empty());
    EXPECT_FALSE(Flow->HasPendingUpdate());
    EXPECT_EQ(Flow->VersionLabelText(), Q("当前版本：1.1.8"));
    EXPECT_EQ(Flow->UpgradeCaption(), Q("检查新版本"));
    // The last emission carries the version label as argument 0 and the button caption as argument
    // 1.
    ASSERT_GE(Spy.count(), 1);
    EXPECT_EQ(Spy.last().at(0).toString(), Q("当前版本：1.1.8"));
    EXPECT_EQ(Spy.last().at(1).toString(), Q("检查新版本"));
}

TEST_F(UpdateWorkflowOffline, UserCheckReportsItsFailure)
{
    MakeFlow(UnreachableService());
    Flow->actUpgradeExecute();
    ASSERT_TRUE(WaitUntil([this] { return !Flow->IsChecking(); }));
    ASSERT_EQ(Tips.size(), 1u);
    EXPECT_EQ(Tips[0].first, Q("升级检查失败"));
    EXPECT_FALSE(Tips[0].second.isEmpty());
}

TEST_F(UpdateWorkflowOffline, UpdateErrorsReachTheUserInTheChosenLanguage)
{
    struct TCase {
        TLanguageType Language;
        const char* Title;
        const char* Text;
    };
    const TCase Cases[] = {
        {TLanguageType::ltEN, "Update check failed",
         "The update service address must start with https://"},
        {TLanguageType::ltDE, "Update-Prüfung fehlgeschlagen",
         "Die Adresse des Update-Dienstes muss mit https:// beginnen"},
        {TLanguageType::ltZH, "升级检查失败", "更新服务地址必须以 https:// 开头"},
    };
    TUpdateClientOptions Plain = UnreachableService();
    // Plain http is refused before any connection is tried, so each language's text is known
    // exactly.
    Plain.ServiceUrl = "http://127.0.0.1:1";
    for (const TCase& C : Cases) {
        ApplyLanguage(C.Language, Config);
        // Tips are cleared and the flow is rebuilt per language, so only this language's single
        // tip is counted.
        Tips.clear();
        MakeFlow(Plain);
        Flow->actUpgradeExecute();
        ASSERT_TRUE(WaitUntil([this] { return !Flow->IsChecking(); }));
        ASSERT_EQ(Tips.size(), 1u);
        EXPECT_EQ(Tips[0], TTip(Q(C.Title), Q(C.Text)));
    }
}

// Each error of the update layer reaches the user in the chosen language with its values, one
// text per error; in Chinese it is exactly the text the service receives. Texts of the system,
// the transfer or the service pass as they are.
TEST_F(UpdateWorkflowOffline, EveryUpdateErrorHasItsOwnTextInEveryLanguage)
{
    std::vector<TUpdateFailure> Own;
    // Every error code from 1 up to UPDATE_ERROR_COUNT - 1. The two errors that carry values get
    // realistic ones: 4294967299 does not fit in 32 bits, so the text must show the full number.
    for (std::size_t Code = 1; Code < UPDATE_ERROR_COUNT; ++Code) {
        const auto Error = static_cast<TUpdateError>(Code);
        Own.push_back(Error == TUpdateError::ueSizeMismatch
                          ? TUpdateFailure::SizeMismatch(4294967299LL, 3)
                      : Error == TUpdateError::ueUpdaterMissing
                          ? TUpdateFailure::UpdaterMissing("UpgradeStarter")
                          : TUpdateFailure::Of(Error));
    }
    for (std::size_t Index = 0; Index < LANGUAGE_COUNT; ++Index) {
        const auto Language = static_cast<TLanguageType>(Index);
        SCOPED_TRACE(Index);
        ApplyLanguage(Language, Config);
        // A text from outside the update layer passes unchanged, even a literal %s, in every
        // language.
        EXPECT_EQ(UpdateErrorText(TUpdateFailure::Other("HTTP 503: 稍后再试 %s")),
                  Q("HTTP 503: 稍后再试 %s"));
        std::set<QString> Seen;
        for (const TUpdateFailure& Error : Own) {
            const QString Text = UpdateErrorText(Error);
            const QString ServiceText = Q(Error.Text().c_str());
            // insert returns false when the set already holds the text, meaning two errors share
            // one text.
            EXPECT_TRUE(Seen.insert(Text).second) << Error.Text() << ": a text of another error";
            EXPECT_FALSE(Text.contains(QStringLiteral("%s"))) << Error.Text();
            for (const std::string& Value : Error.Values())
                EXPECT_TRUE(Text.contains(Q(Value.c_str()))) << Error.Text();
            if (Language == TLanguageType::ltZH) {
                EXPECT_EQ(Text, ServiceText);
            } else if (Language != TLanguageType::ltZHT) { // may share its characters
                EXPECT_NE(Text, ServiceText) << "untranslated";
            }
        }
    }
    // Exact texts for a few language and error pairs. A value of "%s" stays literal in the result,
    // so the value is inserted once and not scanned again.
    const struct {
        TLanguageType Language;
        TUpdateFailure Error;
        const char* Text;
    } Pinned[] = {
        {TLanguageType::ltEN, TUpdateFailure::SizeMismatch(4294967299LL, 3),
         "Package size mismatch: expected 4294967299, got 3"},
        {TLanguageType::ltDE, TUpdateFailure::UpdaterMissing("UpgradeStarter"),
         "UpgradeStarter nicht gefunden"},
        {TLanguageType::ltEN, TUpdateFailure::UpdaterMissing("%s"), "%s not found"},
        {TLanguageType::ltRU, TUpdateFailure::Of(TUpdateError::ueDownloadCancelled),
         "Загрузка отменена"},
    };
    for (const auto& C : Pinned) {
        ApplyLanguage(C.Language, Config);
        EXPECT_EQ(UpdateErrorText(C.Error), Q(C.Text));
    }
    // Switches back to Chinese, the language the other tests' expected texts are written in.
    ApplyLanguage(TLanguageType::ltZH, Config);
}

TEST_F(UpdateWorkflowOffline, SettingsFileOverridesTheServiceAddress)
{
    // The options passed are defaults, so the address the client ends up with can only come from
    // the [Update] section of the file.
    WriteText(Config.FileName(), "[Update]\nServiceUrl = https://127.0.0.1:1\n");
    MakeFlow(TUpdateClientOptions{});
    EXPECT_EQ(Flow->Client().Options().ServiceUrl, "https://127.0.0.1:1");
}

TEST(UpdateConfirmDialog, AsksWithTheUpdateCaptionsAndReturnsTheAnswer)
{
    for (const auto Answer : {QMessageBox::Yes, QMessageBox::No}) {
        QString Title, Text, YesCaption, NoCaption;
        Qt::TextFormat Format = Qt::AutoText;
        // ShowUpdateConfirmDialogCn blocks in the dialog's own event loop, so this zero-delay
        // timer runs while the box is open. It records the box's captions, then clicks the chosen
        // answer to close it.
        QTimer::singleShot(0, [&] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed ASSERT here returns only from the lambda, not from the test.
            ASSERT_NE(Box, nullptr);
            Title = Box->windowTitle();
            Text = Box->text();
            Format = Box->textFormat();
            YesCaption = Box->button(QMessageBox::Yes)->text();
            NoCaption = Box->button(QMessageBox::No)->text();
            Box->button(Answer)->click();
        });
        EXPECT_EQ(TUpdateWorkflow::ShowUpdateConfirmDialogCn(nullptr, Q("<b>notes</b>")), Answer);
        EXPECT_EQ(Title, Q("软件更新"));
        EXPECT_EQ(Text, Q("<b>notes</b>"));
        EXPECT_EQ(Format, Qt::PlainText); // release notes are shown, never interpreted
        EXPECT_EQ(YesCaption, Q("立即更新"));
        EXPECT_EQ(NoCaption, Q("稍后再说"));
    }
}
