/*
 * Builds and drives the update progress dialog: a fixed-size window of absolutely placed labels, a
 * progress bar and one button, updated by the workflow through the IUpdateProgressView setters.
 * The button's action depends on two flags. Until an error or the finish it cancels once, setting
 * FCancelled and calling OnCancel; afterwards FCloseable makes it only hide the window. Status
 * text goes through a label that elides long text in the middle and keeps the whole text in its
 * tooltip. The factory makes and shows a new dialog on each call and hands ownership to the
 * caller.
 */
#include "dialogs/UpdateProgressForm.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextLayout>

#include "dialogs/CentreOnScreen.h"
#include "i18n/Language.h"
#include "ui/DpiUtils.h"
#include "ui/QtColor.h"
#include "ui/TranslateForm.h"

namespace {

constexpr TColor FORM_COLOR = 0x2F1A19;
constexpr TColor TITLE_COLOR = 0xFFFFFF;
constexpr TColor STAGE_COLOR = 0xBBBBBB;
constexpr TColor DETAIL_COLOR = 0x969696;
constexpr TColor STATUS_COLOR = 0x55FFFF;
constexpr TColor ERROR_COLOR = 0x0000FF; // red
// Sizes are divided by 1024*1024, although the shown unit reads MB.
constexpr double BYTES_PER_MIB = 1048576.0;

// Looks up Key through GetText, passing Default along, and converts the result to QString.
QString Text(const char* Key, const char* Default)
{
    return QString::fromStdString(GetText(Key, Default));
}

// Changes only the WindowText role of the widget's own palette, which is the role labels draw
// their text with.
void SetTextColor(QWidget* Widget, TColor Color)
{
    QPalette P = Widget->palette();
    P.setColor(QPalette::WindowText, ToQColor(Color));
    Widget->setPalette(P);
}

// True when Label shows its whole text, wrapped.
bool ShowsWhole(const QLabel& Label)
{
    const QRect Room = Label.contentsRect();
    // The height of 100000 leaves the measurement unbounded, so the rectangle reports the full
    // wrapped height to compare against the label.
    const QRect Need = Label.fontMetrics().boundingRect(
        QRect(0, 0, Room.width(), 100000), Qt::TextWordWrap | int(Label.alignment()), Label.text());
    return Need.width() <= Room.width() && Need.height() <= Room.height();
}

// Status lines: the text wrapped when it fits; otherwise (a long file name) as many lines as
// there is room for, the last one shortened in the middle so that the end, the reason, stays.
// text() stays the whole text.
class TStatusLines final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        // When everything fits, the label paints normally.
        if (ShowsWhole(*this)) {
            QLabel::paintEvent(Event);
            return;
        }
        QPainter Painter(this);
        Painter.setPen(palette().color(foregroundRole()));
        const QRect Room = contentsRect();
        const QFontMetrics Metrics = fontMetrics();
        // Whole lines that fit, at least one. At DP(56) of height and a line spacing of 18 that
        // gives 3.
        const int Lines = std::max(1, Room.height() / Metrics.lineSpacing());
        const QString Whole = text();
        QTextLayout Layout(Whole, font());
        QTextOption Option;
        // Breaking anywhere lets a long path without spaces still wrap.
        Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        Layout.setTextOption(Option);
        Layout.beginLayout();
        int Baseline = Room.top() + Metrics.ascent();
        for (int n = 0; n < Lines; ++n) {
            QTextLine Line = Layout.createLine();
            // The layout runs out of text before the lines do.
            if (!Line.isValid())
                break;
            Line.setLineWidth(Room.width());
            // The last line takes all the remaining text, not just its own wrapped part, and
            // elides it in the middle so the end stays visible.
            const QString Shown = n == Lines - 1 ? Metrics.elidedText(Whole.mid(Line.textStart()),
                                                                      Qt::ElideMiddle, Room.width())
                                                 : Whole.mid(Line.textStart(), Line.textLength());
            Painter.drawText(QPoint(Room.left(), Baseline), Shown);
            Baseline += Metrics.lineSpacing();
        }
        Layout.endLayout();
    }
};

// Shows Text on the status lines; the tooltip holds it when it cannot be shown whole.
void SetStatusText(QLabel* Lines, const QString& Text)
{
    // The text must be set first, because ShowsWhole measures the label's current text.
    Lines->setText(Text);
    Lines->setToolTip(ShowsWhole(*Lines) ? QString() : Text);
}

// The template lets lblStatus be a TStatusLines while every line is still returned and stored as a
// QLabel.
template <typename TLabel = QLabel>
QLabel* MakeLine(QWidget* Parent, const char* Name, const char* Text, int AY, TColor Color)
{
    auto* Label = new TLabel(QString::fromUtf8(Text), Parent);
    Label->setObjectName(QString::fromLatin1(Name));
    Label->setGeometry(DP(20), DP(AY), DP(380), DP(22));
    Label->setTextFormat(Qt::PlainText); // error texts come from the network
    SetTextColor(Label, Color);
    return Label;
}

} // namespace

TfrmUpdateProgress::TfrmUpdateProgress(QWidget* Parent) : QDialog(Parent)
{
    // BuildWindow must create the widgets before FormCreate sets the bar and translates the
    // captions.
    BuildWindow();
    FormCreate();
}

void TfrmUpdateProgress::BuildWindow()
{
    setObjectName(QStringLiteral("frmUpdateProgress"));
    setWindowTitle(QStringLiteral("软件更新"));
    setFixedSize(DP(420), DP(200));
    QPalette P = palette();
    P.setColor(QPalette::Window, ToQColor(FORM_COLOR));
    setPalette(P);
    setAutoFillBackground(true);
    // Centring happens after the fixed size is set.
    CentreOnScreen(*this);

    lblTitle = MakeLine(this, "lblTitle", "正在准备更新...", 18, TITLE_COLOR);
    QFont TitleFont = lblTitle->font();
    TitleFont.setBold(true);
    lblTitle->setFont(TitleFont);
    lblStage = MakeLine(this, "lblStage", "正在检查更新...", 48, STAGE_COLOR);

    pbDownload = new QProgressBar(this);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setGeometry(DP(20), DP(76), DP(380), DP(18));
    pbDownload->setTextVisible(false);

    lblDetail = MakeLine(this, "lblDetail", "", 108, DETAIL_COLOR);
    // Left of the button and down to the bottom edge: room for a few lines of error text.
    lblStatus = MakeLine<TStatusLines>(this, "lblStatus", "", 134, STATUS_COLOR);
    // Replaces MakeLine's geometry: it is 290 wide, ending at 310 before the button at 320, and 56
    // high, reaching 190 of the 200.
    lblStatus->setGeometry(DP(20), DP(134), DP(290), DP(56));
    lblStatus->setWordWrap(true);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(DP(320), DP(162), DP(80), DP(26));
    connect(btnCancel, &QPushButton::clicked, this, &TfrmUpdateProgress::btnCancelClick);
}

void TfrmUpdateProgress::FormCreate()
{
    FCancelled = false;
    FCloseable = false;
    pbDownload->setRange(0, 100);
    pbDownload->setValue(0);
    // The language is process-wide and already applied by the main window.
    TranslateForm(this);
}

void TfrmUpdateProgress::btnCancelClick()
{
    // Once closeable, the button only hides the dialog; it is not destroyed here.
    if (FCloseable) {
        hide();
        return;
    }
    // A second click during cancelling does nothing, even before the button is disabled.
    if (FCancelled)
        return;
    FCancelled = true;
    btnCancel->setEnabled(false);
    SetStatusText(lblStatus, Text("Msg.Cancelling", "正在取消..."));
    // OnCancel may be empty; it runs at most once, because FCancelled is set before it.
    if (OnCancel)
        OnCancel();
}

int TfrmUpdateProgress::ProgressPercent(std::int64_t Done, std::int64_t Total)
{
    // Unknown length, nothing done, or negative values give 0.
    if (Total <= 0 || Done <= 0)
        return 0;
    // Default rounding mode: to nearest, ties to even.
    const double Percent =
        std::nearbyint(static_cast<double>(Done) * 100.0 / static_cast<double>(Total));
    // Done above Total would exceed 100, so the result is capped. Examples: 1 of 200 is 0.5, which
    // rounds to 0; 3 of 200 is 1.5, which rounds to 2.
    return Percent >= 100.0 ? 100 : static_cast<int>(Percent);
}

QString TfrmUpdateProgress::ProgressText(std::int64_t Done, std::int64_t Total)
{
    const double DoneMiB = static_cast<double>(Done) / BYTES_PER_MIB;
    if (Total > 0) {
        // For example, 5242880 of 10485760 bytes gives "5.0 MB / 10.0 MB  (50%)".
        return QString::asprintf("%.1f MB / %.1f MB  (%d%%)", DoneMiB,
                                 static_cast<double>(Total) / BYTES_PER_MIB,
                                 ProgressPercent(Done, Total));
    }
    // The table's text carries one "%.1f"; it is filled here rather than handed to printf.
    QString Template = Text("Msg.Downloaded", "已下载 %.1f MB");
    const QString Number = QString::number(DoneMiB, 'f', 1);
    const qsizetype At = Template.indexOf(QStringLiteral("%.1f"));
    if (At < 0)
        return Template + u' ' + Number;
    // 4 is the length of "%.1f".
    return Template.replace(At, 4, Number);
}

void TfrmUpdateProgress::SetStage(const QString& Text)
{
    lblStage->setText(Text);
}

void TfrmUpdateProgress::SetProgress(std::int64_t Done, std::int64_t Total)
{
    // With the length unknown, the bar keeps its last value while the detail text still changes.
    if (Total > 0)
        pbDownload->setValue(ProgressPercent(Done, Total));
    lblDetail->setText(ProgressText(Done, Total));
}

void TfrmUpdateProgress::SetStatus(const QString& Text, bool IsError)
{
    // An error turns the button into a close button. A later non-error status restores the colour
    // but leaves the dialog closeable.
    if (IsError) {
        SetTextColor(lblStatus, ERROR_COLOR);
        MakeCloseable();
    } else {
        SetTextColor(lblStatus, STATUS_COLOR);
    }
    SetStatusText(lblStatus, Text);
}

void TfrmUpdateProgress::SetFinished(const QString& Text)
{
    // The bar is filled to 100 whatever the last progress was.
    pbDownload->setValue(100);
    lblStage->setText(Text);
    MakeCloseable();
}

void TfrmUpdateProgress::MakeCloseable()
{
    FCloseable = true;
    btnCancel->setText(Text("Msg.Close", "关闭"));
    // The button is re-enabled because a cancel may have disabled it.
    btnCancel->setEnabled(true);
}

TUpdateProgressViewFactory UpdateProgressFormFactory()
{
    // Each call builds a parentless top-level dialog. OnCancel is attached before it is shown.
    return [](std::function<void()> OnCancel) -> std::unique_ptr<IUpdateProgressView> {
        auto Form = std::make_unique<TfrmUpdateProgress>();
        Form->OnCancel = std::move(OnCancel);
        Form->show();
        return Form;
    };
}
