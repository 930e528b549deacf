/*
 * Runs TranslateForm and TranslateComponent against a hand-built widget tree in English and checks
 * which texts, titles and tips change. Rows are found by object name and widget kind. Containers
 * without a row, widgets of other kinds, and names without a row keep what they had. The language
 * is switched for the test body only, because it is process-wide.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "i18n/Language.h"
#include "settings/AmbientConfig.h"
#include "ui/StyledButton.h"
#include "ui/TranslateForm.h"

namespace {

// Switches the process-wide language for one test and back to Chinese at the end (in memory:
// the settings object is never saved to a real folder).
class TEnglish {
public:
    // The config is a member, so it exists for both ApplyLanguage calls: the switch to English
    // here and the switch back to Chinese in the destructor.
    TEnglish() { ApplyLanguage(TLanguageType::ltEN, FConfig); }
    ~TEnglish() { ApplyLanguage(TLanguageType::ltZH, FConfig); }

private:
    TAmbientConfig FConfig{"translate-form-test.ini"};
};

// Creates a T as a child of Parent, so Qt's parent deletes it with the form. The name is read as
// Latin-1 and the text as UTF-8, so the Chinese literals arrive intact.
template <typename T> T* Named(QWidget* Parent, const char* Name, const char* Text)
{
    auto* Object = new T(Parent);
    Object->setObjectName(QString::fromLatin1(Name));
    Object->setText(QString::fromUtf8(Text));
    return Object;
}

} // namespace

TEST(TranslateForm, WalksTheWholeTreeByNameAndKind)
{
    TEnglish English;
    QWidget Form;
    Form.setObjectName(QStringLiteral("frmMain"));
    Form.setWindowTitle(QStringLiteral("designed"));
    auto* Panel = new QWidget(&Form); // a container without a row: only its children change
    Panel->setObjectName(QStringLiteral("pnlBody"));
    // Deep has no object name, yet the label under it is still translated, so the walk goes
    // through unnamed widgets to their children.
    auto* Deep = new QWidget(Panel);
    auto* Label = Named<QLabel>(Deep, "lblSpeed", "同屏速度");
    auto* Styled = Named<TStyledButton>(Panel, "btnEffect2", "海洋波浪");
    auto* Push = Named<QPushButton>(&Form, "btnOpenImage", "打开图片");
    auto* Check = Named<QCheckBox>(&Form, "btnSyncMode4", "慢");
    // The action is a QObject child, not a widget, and its text is still replaced, so the walk
    // covers actions as well as widgets.
    auto* Action = new QAction(QStringLiteral("绑定设备"), &Form);
    Action->setObjectName(QStringLiteral("actBindDevice"));
    // The line edit's text equals a real row name and its own name looks like a label's, but its
    // kind is not one that gets translated.
    auto* Edit = new QLineEdit(QStringLiteral("lblSpeed"), &Form); // other kinds keep their text
    Edit->setObjectName(QStringLiteral("lblRight_click"));
    auto* NoRow = Named<QLabel>(&Form, "lblNoSuchRow", "保留");
    // The button's text is empty, and its tooltip is still replaced from the rows.
    auto* User = Named<TStyledButton>(Panel, "btnCustColorEx1", "");
    User->setToolTip(QStringLiteral("designed hint"));
    NoRow->setToolTip(QStringLiteral("kept hint"));

    TranslateForm(&Form);

    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Halovane Screen Ambient"));
    EXPECT_EQ(Label->text(), QStringLiteral("Sync Speed"));
    EXPECT_EQ(Styled->text(), QStringLiteral("Ocean Wave"));
    EXPECT_EQ(Push->text(), QStringLiteral("Open Image"));
    EXPECT_EQ(Check->text(), QStringLiteral("Slow"));
    EXPECT_EQ(Action->text(), QStringLiteral("Bind Device"));
    EXPECT_EQ(Edit->text(), QStringLiteral("lblSpeed"));
    EXPECT_EQ(NoRow->text(), QString::fromUtf8("保留"));
    EXPECT_EQ(User->toolTip(), QStringLiteral("Right-click to change color"));
    EXPECT_EQ(NoRow->toolTip(), QStringLiteral("kept hint"));
}

// The test passes only if neither null pointer crashes.
TEST(TranslateForm, NullWindowAndComponentAreIgnored)
{
    TranslateForm(nullptr);
    TranslateComponent(QStringLiteral("frmMain"), nullptr);
    SUCCEED();
}
