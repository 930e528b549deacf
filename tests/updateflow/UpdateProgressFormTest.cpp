/*
 * Checks the update progress dialog on its own: how it prints bytes and percent, its first
 * captions and size, and how its one button turns from cancel into close.
 */
#include <cstdint>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "UpdateFlowFixture.h"
#include "dialogs/UpdateProgressForm.h"

namespace {

// Sizes are printed as bytes divided by 1048576, so 1048576 bytes show as 1.0 MB.
constexpr std::int64_t MiB = 1048576;

struct TProgressCase {
    std::int64_t Done;
    std::int64_t Total;
    const char* Detail;
    int Bar;
};

} // namespace

TEST(UpdateProgressForm, ShowsProgressAsMegabytesAndRoundedPercent)
{
    // 5 MiB of 4 MiB would be 125% and is capped at 100; 3.5 MiB of 10 MiB gives 35%. A total of 0
    // or below prints only the amount downloaded and leaves the bar at 0.
    const TProgressCase Cases[] = {
        {MiB, 2 * MiB, "1.0 MB / 2.0 MB  (50%)", 50},
        {1, 8, "0.0 MB / 0.0 MB  (12%)", 12},               // 12.5 -> 12: ties to even
        {3, 8, "0.0 MB / 0.0 MB  (38%)", 38},               // 37.5 -> 38
        {5 * MiB, 4 * MiB, "5.0 MB / 4.0 MB  (100%)", 100}, // more than announced: capped
        {7 * MiB / 2, 10 * MiB, "3.5 MB / 10.0 MB  (35%)", 35},
        {3 * MiB / 2, -1, "已下载 1.5 MB", 0}, // length unknown: the bar stays
        {3 * MiB / 2, 0, "已下载 1.5 MB", 0},
    };
    // A fresh form for each case, so no bar value carries over.
    for (const TProgressCase& C : Cases) {
        TfrmUpdateProgress Form;
        Form.SetProgress(C.Done, C.Total);
        EXPECT_EQ(Form.lblDetail->text(), Q(C.Detail)) << C.Done << "/" << C.Total;
        EXPECT_EQ(Form.pbDownload->value(), C.Bar) << C.Done << "/" << C.Total;
    }
}

TEST(UpdateProgressForm, HasItsDesignedSizeAndCaptions)
{
    TfrmUpdateProgress Form;
    EXPECT_EQ(Form.size(), QSize(420, 200));
    EXPECT_EQ(Form.objectName(), QStringLiteral("frmUpdateProgress"));
    EXPECT_EQ(Form.lblTitle->text(), Q("正在准备更新..."));
    EXPECT_EQ(Form.lblStage->text(), Q("正在检查更新..."));
    EXPECT_EQ(Form.btnCancel->text(), Q("取消"));
    EXPECT_EQ(Form.pbDownload->maximum(), 100);
    EXPECT_FALSE(Form.Cancelled());
    EXPECT_FALSE(Form.Closeable());
}

TEST(UpdateProgressForm, CancelAsksOnceThenAnErrorTurnsTheButtonIntoClose)
{
    TfrmUpdateProgress Form;
    int CancelCalls = 0;
    Form.OnCancel = [&] { ++CancelCalls; };
    Form.show();

    // A click marks the form cancelled, disables the button and calls OnCancel; the direct second
    // call must not call OnCancel again.
    Form.btnCancel->click();
    EXPECT_TRUE(Form.Cancelled());
    EXPECT_FALSE(Form.btnCancel->isEnabled());
    EXPECT_EQ(Form.lblStatus->text(), Q("正在取消..."));
    Form.btnCancelClick(); // a second press changes nothing
    EXPECT_EQ(CancelCalls, 1);
    EXPECT_TRUE(Form.isVisible());

    const QColor Normal = Form.lblStatus->palette().color(QPalette::WindowText);
    Form.SetStatus(Q("下载已取消"), true);
    EXPECT_EQ(Form.lblStatus->text(), Q("下载已取消"));
    EXPECT_EQ(Form.lblStatus->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_NE(Normal, QColor(Qt::red));
    // An error status turns the disabled cancel button back on as a close button.
    EXPECT_TRUE(Form.btnCancel->isEnabled());
    EXPECT_EQ(Form.btnCancel->text(), Q("关闭"));

    // Closing hides the form without calling OnCancel a second time.
    Form.btnCancel->click();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(CancelCalls, 1);
}

TEST(UpdateProgressForm, FinishedFillsTheBarAndCloses)
{
    TfrmUpdateProgress Form;
    Form.show();
    Form.SetStatus(Q("ok"), false); // not an error: still a cancel button
    EXPECT_FALSE(Form.Closeable());
    // A status that is not an error uses this yellow.
    EXPECT_EQ(Form.lblStatus->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0x55));

    // Finishing fills the bar and offers close; closing afterwards does not count as a cancel.
    Form.SetFinished(Q("升级器已启动，程序即将退出..."));
    EXPECT_EQ(Form.pbDownload->value(), 100);
    EXPECT_EQ(Form.lblStage->text(), Q("升级器已启动，程序即将退出..."));
    EXPECT_EQ(Form.btnCancel->text(), Q("关闭"));
    Form.btnCancel->click();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_FALSE(Form.Cancelled());
}
