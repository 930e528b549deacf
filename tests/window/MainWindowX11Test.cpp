// The main window as a user meets it on an X server: a notice leaves the window usable,
// texts from outside are shown as they are, the status button's sizes are pixels, the
// spectrum box speaks the current language and message boxes carry the product's name.
#include <functional>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "X11WindowTest.h"
#include "dialogs/DialogMessages.h"
#include "i18n/Language.h"
#include "ui/Notice.h"

namespace {

// The message boxes on screen now.
std::vector<QMessageBox*> ShownBoxes()
{
    std::vector<QMessageBox*> Boxes;
    for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* Box = qobject_cast<QMessageBox*>(W); Box && Box->isVisible())
            Boxes.push_back(Box);
    return Boxes;
}

// A paint device that keeps the texts painted on it, so a test reads what a widget wrote
// whatever font the server offers.
class TTextRecorder final : public QPaintDevice {
public:
    explicit TTextRecorder(QSize Size) : FSize(Size), FEngine(FTexts) {}
    ~TTextRecorder() override = default;
    TTextRecorder(const TTextRecorder&) = delete;
    TTextRecorder& operator=(const TTextRecorder&) = delete;

    QPaintEngine* paintEngine() const override { return &FEngine; }
    // Everything written, in painting order.
    QString Text() const { return FTexts.join(QString()); }

protected:
    int metric(PaintDeviceMetric Metric) const override
    {
        switch (Metric) {
        case PdmWidth:
            return FSize.width();
        case PdmHeight:
            return FSize.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(Metric);
        }
    }

private:
    class TEngine final : public QPaintEngine {
    public:
        explicit TEngine(QStringList& Texts) : QPaintEngine(AllFeatures), FTexts(Texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& Item) override { FTexts << Item.text(); }
        Type type() const override { return User; }

    private:
        QStringList& FTexts;
    };

    QSize FSize;
    QStringList FTexts;
    mutable TEngine FEngine;
};

// Runs Show, which opens a modal box, and hands the box to Inspect once it is up; Inspect
// closes it.
void WithModalBox(const std::function<void()>& Show,
                  const std::function<void(QMessageBox&)>& Inspect)
{
    QTimer Poll;
    Poll.setInterval(20);
    bool Seen = false;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            Box && !Seen && Box->isVisible()) {
            Seen = true;
            Inspect(*Box);
        }
    });
    QTimer::singleShot(5000, [&] {
        if (QWidget* Modal = QApplication::activeModalWidget())
            Modal->close(); // never hang the run
    });
    Poll.start();
    Show();
    EXPECT_TRUE(Seen) << "no message box came up";
}

} // namespace

TEST_F(X11WindowTest, NoticeLeavesTheWindowUsable)
{
    Open("[Display]\nSectionIndex=1");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    FinishSlide();

    ShowNonModalNotice(QStringLiteral("Halovane"), QStringLiteral("<b>No sound server</b>"));
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownBoxes().size() == 1; }, 2000));
    QPointer<QMessageBox> Notice = ShownBoxes()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Notice.data()));
    EXPECT_EQ(Notice->textFormat(), Qt::PlainText);

    // A real press and release on the window, as the X server delivers them.
    TStyledButton* Section3 = Button(QStringLiteral("btnSection3"));
    QTest::mouseClick(FForm->windowHandle(), Qt::LeftButton, {},
                      Section3->mapTo(FForm.get(), Section3->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Saved().SectionIndex == 3; }, 2000))
        << "the click did not reach the window while the notice was up";
    EXPECT_TRUE(Notice->isVisible()) << "the notice stays until the user closes it";

    Notice->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Notice.isNull(); }, 2000))
        << "a closed notice frees itself";
}

TEST_F(X11WindowTest, TheControllersIdIsShownAsItIs)
{
    Open("[Device]\nDeviceID=<b>X</b>");
    auto* Sn = FForm->findChild<QLabel*>(QStringLiteral("lblSn"));
    ASSERT_NE(Sn, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Sn->text().isEmpty(); }, 2000));
    EXPECT_EQ(Sn->text().toStdString(), "<b>X</b>");
    EXPECT_EQ(Sn->textFormat(), Qt::PlainText);
    // Markup would leave one bold X; the literal needs the room of all eight characters.
    EXPECT_GE(Sn->sizeHint().width(), Sn->fontMetrics().horizontalAdvance(Sn->text()));
}

TEST_F(X11WindowTest, TheStatusButtonsSizesArePixels)
{
    Open(); // no controller bound: the button shows at once
    TStyledButton* State = Button(QStringLiteral("btnDeviceState"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return State->isVisible(); }, 2000));
    EXPECT_EQ(State->font().pixelSize(), 14);
    EXPECT_EQ(State->font().pointSize(), -1);

    Button(QStringLiteral("btnShutdown"))->click(); // the light off: the longer caption
    EXPECT_TRUE(QTest::qWaitFor([&] { return State->font().pixelSize() == 11; }, 2000));
    EXPECT_EQ(State->font().pointSize(), -1);
    State->click(); // and on again
    EXPECT_TRUE(QTest::qWaitFor([&] { return State->font().pixelSize() == 14; }, 2000));
}

TEST_F(X11WindowTest, TheSpectrumBoxWithoutADeviceSpeaksTheCurrentLanguage)
{
    const struct {
        int Language;
        const char* Text;
    } Cases[] = {
        {1, "No audio input device detected"},
        {0, "未检测到音频输入设备"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Open("[Device]\nLanguage=" + std::to_string(C.Language) + "\n[Display]\nSectionIndex=2");
        auto* Box = FForm->findChild<QWidget*>(QStringLiteral("pbSpectrum"));
        ASSERT_NE(Box, nullptr);
        TTextRecorder Recorder(Box->size());
        Box->render(&Recorder);
        EXPECT_EQ(Recorder.Text().toStdString(), C.Text);
        FForm.reset();
    }
}

TEST_F(X11WindowTest, MessageBoxesCarryTheProductNameAndPlainText)
{
    const TDialogMessages Boxes = DefaultDialogMessages();
    const QString Markup = QStringLiteral("ufw <b>failed</b>");
    const std::function<void()> Shows[] = {
        [&] { Boxes.Information(nullptr, QString(), Markup); },
        [&] { Boxes.Error(nullptr, QString(), Markup); },
        [&] { Boxes.Confirm(nullptr, QString(), Markup); },
    };
    for (const auto& Show : Shows) {
        WithModalBox(Show, [&](QMessageBox& Box) {
            EXPECT_EQ(Box.windowTitle().toStdString(), "Halovane");
            EXPECT_EQ(Box.textFormat(), Qt::PlainText);
            EXPECT_EQ(Box.text().toStdString(), Markup.toStdString());
            Box.close();
        });
    }
}
