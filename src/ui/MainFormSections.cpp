// The designed controls of the five section columns inside the body (body coordinates).
#include <QComboBox>
#include <QLabel>

#include "settings/ImageEdgeColors.h"
#include "ui/ButtonStyles.h"
#include "ui/ControlFactory.h"
#include "ui/Icons.h"
#include "ui/MainForm.h"
#include "ui/PaintBox.h"
#include "ui/StyledButton.h"
#include "ui/UiColors.h"
#include "ui/UiFonts.h"
#include "ui/Visualizer.h"

namespace {

const char* const SYNC_CAPTIONS[4] = {"极速", "快速", "中等", "慢"};
// These are x positions in body coordinates, one for each speed button, spaced about 93 px apart.
constexpr int SYNC_LEFTS[4] = {88, 181, 275, 368};

const char* const EFFECT_CAPTIONS[EFFECT_COUNT] = {"彩虹效果", "海洋波浪", "呼吸彩光", "晨曦",
                                                   "流光闪动", "击杀闪光", "技能冷却", "血色警报"};
// The effect buttons form a grid of four columns; EFFECT_TOPS supplies a top for each of two rows.
constexpr int EFFECT_LEFTS[4] = {1318, 1469, 1616, 1767};
constexpr int EFFECT_TOPS[2] = {24, 125};

// These x positions are for the seven columns of the fixed colour grid. Later rows reuse them,
// except that the first column in those rows moves to 2615.
constexpr int COLOR_LEFTS_ROW1[7] = {2618, 2696, 2776, 2857, 2938, 3018, 3099};
constexpr int COLOR_ROW_TOPS[3] = {30, 109, 191};
constexpr int USER_COLOR_LEFTS[USER_COLOR_BUTTONS] = {2623, 2701, 2779, 2857, 2935};

} // namespace

void TfrmMain::BuildSection1()
{
    lblScreens = MakeLabel(pnlBody, QStringLiteral("lblScreens"),
                           QString::fromUtf8("选择要同屏的显示器"), QRect(88, 65, 155, 26), 19);
    cbbScreens = new QComboBox(pnlBody);
    cbbScreens->setObjectName(QStringLiteral("cbbScreens"));
    cbbScreens->setGeometry(247, 62, 145, 30);
    cbbScreens->setFont(UiFont(16));
    // activated is used rather than currentIndexChanged, so that filling the list in code does not
    // save a screen choice.
    connect(cbbScreens, &QComboBox::activated, this, [this] { cbbScreensChange(); });

    MakeLabel(pnlBody, QStringLiteral("lblSpeed"), QString::fromUtf8("同屏速度"),
              QRect(88, 127, 270, 26), 19);
    // The speed label starts empty; DoSubSection_BtnSet and btnSyncMode1Click fill it from a
    // button's caption.
    lblSyncMode = MakeLabel(pnlBody, QStringLiteral("lblSyncMode"), QString(),
                            QRect(364, 127, 200, 26), 19, ACCENT_TEXT_COLOR);

    for (int n = 1; n <= 4; ++n) {
        // The tag n, from 1 to 4, is the SyncMode value that btnSyncMode1Click stores. A radius of
        // 30 on a 60 px square makes each button a circle.
        auto* Button = MakeButton(pnlBody, QStringLiteral("btnSyncMode%1").arg(n), n,
                                  QRect(SYNC_LEFTS[n - 1], 163, 60, 60), 16);
        Button->setText(QString::fromUtf8(SYNC_CAPTIONS[n - 1]));
        Button->SetRadius(30);
        ApplyOutlineStyle(*Button, ACCENT_WARNING);
        connect(Button, &QAbstractButton::clicked, this,
                [this, Button] { btnSyncMode1Click(Button); });
    }

    MakeLabel(pnlBody, QStringLiteral("lblHintS1"),
              QString::fromUtf8("设备支持硬件解码，选择极速不会影响您系统性能。"),
              QRect(88, 238, 540, 26), 16);
}

void TfrmMain::BuildSection2()
{
    PaintBox1 = new TPaintBox(pnlBody);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setGeometry(686, 26, 563, 256);
    // The paint box hands every paint to PaintBox1Paint with the painter and the box's client
    // rectangle.
    PaintBox1->SetOnPaint(
        [this](QPainter& Canvas, const QRect& ClientRect) { PaintBox1Paint(Canvas, ClientRect); });

    auto* Previous =
        MakeButton(pnlBody, QStringLiteral("btnPreviousMode"), 0, QRect(651, 135, 33, 49));
    Previous->setIcon(LoadIcon(ICON_BACK));
    auto* Next = MakeButton(pnlBody, QStringLiteral("btnNextMode"), 0, QRect(1249, 135, 33, 49));
    Next->setIcon(LoadIcon(ICON_FORWARD));
    for (TStyledButton* Button : {Previous, Next}) {
        Button->setIconSize(QSize(28, 28));
        ApplyFlatStyle(*Button);
        Button->setFocusPolicy(Qt::NoFocus);
    }
    connect(Previous, &QAbstractButton::clicked, this, [this] { btnPreviousModeClick(); });
    connect(Next, &QAbstractButton::clicked, this, [this] { btnNextModeClick(); });

    for (int n = 1; n <= MUSIC_MODE_COUNT; ++n) {
        // The buttons are spaced 71 px apart, so n=3 has its left edge at 672 + 142 = 814. A
        // radius of 33 on 65 px makes each one round. The tag n is the music choice that
        // SetSection2_Btn compares against.
        auto* Button = MakeButton(pnlBody, QStringLiteral("btnMusicEffect%1").arg(n), n,
                                  QRect(672 + 71 * (n - 1), 305, 65, 65));
        Button->setIcon(LoadIcon(MUSIC_MODE_ICONS[static_cast<std::size_t>(n - 1)]));
        Button->setIconSize(QSize(32, 32));
        Button->SetRadius(33);
        ApplyOutlineStyle(*Button, ACCENT_CORAL);
        connect(Button, &QAbstractButton::clicked, this,
                [this, Button] { btnMusicEffect1Click(Button); });
    }
}

void TfrmMain::BuildSection3()
{
    for (int n = 1; n <= EFFECT_COUNT; ++n) {
        // Grid position for a button: n=6 gives Row 1 and Column 1, which places it at x 1469 and
        // y 125.
        const int Row = (n - 1) / 4;
        const int Column = (n - 1) % 4;
        auto* Button = MakeButton(pnlBody, QStringLiteral("btnEffect%1").arg(n), n,
                                  QRect(EFFECT_LEFTS[Column], EFFECT_TOPS[Row], 137, 92), 13);
        Button->setText(QString::fromUtf8(EFFECT_CAPTIONS[n - 1]));
        Button->setIcon(LoadIcon(EFFECT_ICONS[static_cast<std::size_t>(n - 1)]));
        Button->setIconSize(QSize(32, 32));
        Button->SetRadius(18);
        Button->SetIconPosition(TIconPosition::ipTop);
        Button->SetImageMargins(QMargins(0, 20, 0, -20));
        for (auto State : {TButtonState::bsNormal, TButtonState::bsHot, TButtonState::bsPressed,
                           TButtonState::bsSelected})
            Button->SetBorderWidth(State, 2);
        Button->ApplyColorScheme(ButtonColorSchemes[SCHEME_EFFECT], true);
        // The selected state keeps the plain scheme's colours until ShowEffect recolours the
        // buttons.
        Button->SetStateColors(TButtonState::bsSelected,
                               ButtonColorSchemes[SCHEME_EFFECT].NormalColor,
                               ButtonColorSchemes[SCHEME_EFFECT].NormalBorderColor);
        connect(Button, &QAbstractButton::clicked, this,
                [this, Button] { btnEffect1Click(Button); });
    }
}

void TfrmMain::BuildSection4()
{
    MakeLabel(pnlBody, QStringLiteral("lblOpenImage"),
              QString::fromUtf8("打开图片文件，灯光会同步图片颜色的"), QRect(1965, 330, 600, 24),
              16, ACCENT_TEXT_COLOR, true);

    // The tag is COLORCOMBO_INDEX rather than a small count, which sets this button apart from the
    // numbered combo buttons.
    btnColorComboCust = MakeButton(pnlBody, QStringLiteral("btnColorComboCust"), COLORCOMBO_INDEX,
                                   QRect(1972, 370, 82, 60));
    btnColorComboCust->SetRadius(16);
    for (auto State : {TButtonState::bsPressed, TButtonState::bsSelected, TButtonState::bsHot})
        btnColorComboCust->SetBorderWidth(State, 3);
    // There is no border in the normal state; the pressed, selected and hot states draw a 3 px
    // border in the colours set below.
    btnColorComboCust->SetBorderWidth(TButtonState::bsNormal, 0);
    btnColorComboCust->SetStateColors(TButtonState::bsPressed, 0, 0xFFFFFF);
    btnColorComboCust->SetStateColors(TButtonState::bsSelected, 0, 0xFFFFFF);
    btnColorComboCust->SetStateColors(TButtonState::bsHot, 0, 0xFF80FF);
    connect(btnColorComboCust, &QAbstractButton::clicked, this,
            [this] { btnColorComboCustClick(); });

    auto* Open =
        MakeButton(pnlBody, QStringLiteral("btnOpenImage"), 0, QRect(2069, 375, 193, 49), 16);
    Open->setText(QString::fromUtf8("打开图片"));
    Open->setIcon(LoadIcon(ICON_OPEN_IMAGE));
    Open->setIconSize(QSize(26, 26));
    Open->SetRadius(10);
    Open->SetIconPosition(TIconPosition::ipLeft);
    Open->SetImageMargins(QMargins(40, 0, 0, 0));
    Open->SetCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Open->SetFontColor(0x000000);
    ApplySolidStyle(*Open, ACCENT_INFO);
    connect(Open, &QAbstractButton::clicked, this, [this] { btnOpenImageClick(); });
}

void TfrmMain::BuildSection5()
{
    for (int n = 1; n <= FIXED_COLOR_BUTTONS; ++n) {
        // There are seven buttons per row. With only three entries in COLOR_ROW_TOPS,
        // FIXED_COLOR_BUTTONS can be at most 21.
        const int Row = (n - 1) / 7;
        const int Column = (n - 1) % 7;
        int Left = COLOR_LEFTS_ROW1[Column];
        if (Row > 0 && Column == 0)
            Left = 2615;
        // Button 1 alone sits at y 31. Others follow their row, so n=9 (Row 1, Column 1) goes to x
        // 2696 and y 109.
        const int Top = n == 1 ? 31 : COLOR_ROW_TOPS[Row];
        auto* Button = MakeButton(pnlBody, QStringLiteral("btnCustColor%1").arg(n), n,
                                  QRect(Left, Top, 72, 72));
        Button->SetRadius(10);
        // Fixed and user colour buttons share the same click and MouseDown handlers.
        connect(Button, &QAbstractButton::clicked, this,
                [this, Button] { btnCustColor1Click(Button); });
        connect(Button, &TStyledButton::MouseDown, this,
                [this, Button](Qt::MouseButton B) { btnCustColorEx1MouseDown(Button, B); });
    }

    MakeLabel(pnlBody, QStringLiteral("lblCustomColors"), QString::fromUtf8("自定义颜色"),
              QRect(2615, 289, 124, 26), 16);
    MakeLabel(pnlBody, QStringLiteral("lblRight_click"),
              QString::fromUtf8("右键下面按钮可更改颜色"), QRect(2740, 292, 500, 24), 16);

    for (int n = 1; n <= USER_COLOR_BUTTONS; ++n) {
        auto* Button =
            MakeButton(pnlBody, QStringLiteral("btnCustColorEx%1").arg(n), FIXED_COLOR_BUTTONS + n,
                       QRect(USER_COLOR_LEFTS[n - 1], 327, 72, 72));
        Button->SetRadius(10);
        Button->setToolTip(QString::fromUtf8("右键更改颜色"));
        connect(Button, &QAbstractButton::clicked, this,
                [this, Button] { btnCustColor1Click(Button); });
        connect(Button, &TStyledButton::MouseDown, this,
                [this, Button](Qt::MouseButton B) { btnCustColorEx1MouseDown(Button, B); });
    }
}
