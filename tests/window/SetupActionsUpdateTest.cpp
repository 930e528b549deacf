// The main window's side of software updates: the version label and the upgrade action show
// the update state in the current language, and a click on either runs a user check whose
// outcome comes as a tray tip; the start-up check fails silently.
#include <utility>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QTest>

#include "WindowFixture.h"
#include "ui/UpdateWorkflow.h"
#include "update/UpdateClient.h"

namespace {

// A service address on 127.0.0.1 where nothing listens: every check fails at once.
constexpr const char* UNREACHABLE_SERVICE = "[Update]\nServiceUrl=https://127.0.0.1:9\n";

struct TTip {
    QString Title;
    QString Text;
};

class SetupActionsUpdateTest : public WindowTest {
protected:
    void OpenWindow()
    {
        Open(UNREACHABLE_SERVICE);
        FForm->FrameTimer().stop();
        FForm->OnShowTrayTip = [this](const QString& Title, const QString& Text) {
            FTips.push_back({Title, Text});
        };
    }

    QString VersionLabel() const
    {
        return FForm->findChild<QLabel*>(QStringLiteral("lblVer"))->text();
    }

    bool WaitForTips(std::size_t Count)
    {
        return QTest::qWaitFor([&] { return FTips.size() >= Count; }, 15000);
    }

    std::vector<TTip> FTips;
};

TEST_F(SetupActionsUpdateTest, VersionLabelAndActionShowTheStateInTheCurrentLanguage)
{
    OpenWindow();
    const QString Version = QString::fromStdString(TUpdateClient::GetCurrentVersion());
    EXPECT_EQ(VersionLabel(), QString::fromUtf8("当前版本：") + Version);
    EXPECT_EQ(FForm->Setup().UpgradeAction()->text(), QString::fromUtf8("检查新版本"));

    FForm->ChangeLanguage(1);
    EXPECT_EQ(VersionLabel(), QStringLiteral("Current version: ") + Version);
    EXPECT_EQ(FForm->Setup().UpgradeAction()->text(), QStringLiteral("Check for updates"))
        << "the state's caption wins over the action's own table caption";
}

TEST_F(SetupActionsUpdateTest, StartupCheckFailsSilentlyAndClicksRunUserChecks)
{
    OpenWindow();
    const QString Label = VersionLabel();

    FForm->Setup().StartupUpdateCheck();
    ASSERT_TRUE(FForm->Setup().UpdateWorkflow()->IsChecking());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !FForm->Setup().UpdateWorkflow()->IsChecking(); }, 15000));
    QTest::qWait(50);
    EXPECT_TRUE(FTips.empty()) << "an automatic check that fails shows nothing";
    EXPECT_EQ(VersionLabel(), Label);

    QTest::mouseClick(FForm->findChild<QLabel*>(QStringLiteral("lblVer")), Qt::LeftButton);
    ASSERT_TRUE(WaitForTips(1));
    EXPECT_EQ(FTips[0].Title, QString::fromUtf8("升级检查失败"));
    EXPECT_FALSE(FTips[0].Text.isEmpty()) << "the client's error text";
    EXPECT_NE(FTips[0].Text, QString::fromUtf8("未配置更新服务地址"))
        << "the check goes to the address of the settings file";

    FForm->Setup().UpgradeAction()->trigger();
    ASSERT_TRUE(WaitForTips(2));
    EXPECT_EQ(FTips[1].Title, QString::fromUtf8("升级检查失败"));
    EXPECT_EQ(VersionLabel(), Label);
}

} // namespace
