// The message, question, recovery and wait windows through the dialog services, drawn by the
// Qt presenter on the offscreen platform.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <optional>
#include <string_view>

#include "dialogs/dialogs.h"
#include "gui/qt/gui_test_support.h"
#include "gui/qt/qt_presenter.h"
#include "gui/qt/wait_window.h"

using namespace gui;
using namespace gui_test;

// Each private slot is one Qt Test function, run by QTest::qExec in declaration order between
// initTestCase and cleanupTestCase, with cleanup run after every one of them.
class WindowsTest : public QObject {
  Q_OBJECT

 private:
  // Installed as the dialog services' presenter for the whole run; the wait-window tests also ask
  // it directly for the window it is showing.
  gui::QtPresenter presenter_;

 private Q_SLOTS:
  // CHECK only records a failure and carries on, so a check inside a modal step cannot leave its
  // window open; here the recorded failures become a single test failure, and TakeFailures empties
  // the list so the next test starts clean.
  void cleanup() {
    const QStringList failures = TakeFailures();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
  }
  // Every dialogs:: call in the tests goes through presenter_; cleanupTestCase clears the pointer
  // so the services do not keep pointing at this object's member once the run ends.
  void initTestCase() { dialogs::SetPresenter(&presenter_); }
  void cleanupTestCase() { dialogs::SetPresenter(nullptr); }

  // Worked case: halves are taken separately, so x = 1024/2 − 400/2 = 312 and the exact y is 384 −
  // 150 = 234. The expected y lies 5 above that with the flag set (229) and 3 above without it
  // (231). A 401 × 301 window gives 512 − 200 and the same 229. A window larger than the screen
  // gets negative coordinates: 400 − 500 = −100, 300 − 350 − 3 = −53.
  void centringRule() {
    const struct {
      QSize screen, window;
      bool vista;
      QPoint at;
    } cases[] = {
        {{1024, 768}, {400, 300}, true, {312, 229}},
        {{1024, 768}, {400, 300}, false, {312, 231}},
        {{1024, 768}, {401, 301}, true, {312, 229}},  // halves truncate
        {{800, 600}, {1000, 700}, false, {-100, -53}},
    };
    for (const auto& c : cases) CHECK_EQ(CentredTopLeft(c.screen, c.window, c.vista), c.at);
  }

  // The main window's place: exactly centred on its screen, wherever the screen begins.
  void screenCentring() {
    const struct {
      QRect screen;
      QSize window;
      QPoint at;
    } cases[] = {
        {{0, 0, 1024, 768}, {459, 150}, {283, 309}},
        {{1920, 0, 1280, 1024}, {459, 150}, {2331, 437}},
        {{0, 0, 1024, 768}, {460, 151}, {282, 309}},  // halves truncate
        {{0, 0, 400, 100}, {459, 150}, {-29, -25}},
    };
    for (const auto& c : cases) CHECK_EQ(ScreenCentredTopLeft(c.screen, c.window), c.at);
  }

  // The expected window width is the label's plus 88, never below 198. So a label 50 wide gives
  // 198, and one 300 wide gives 388. Panel1 must be centred horizontally below the label.
  void messageWindowsCaptionsIconsAndWidths() {
    const struct {
      dialogs::MessageKind kind;
      const char* text;
      const char* caption;
      const char* icon;
      const char* screenshot;
    } cases[] = {
        {dialogs::MessageKind::kInformation, "OK", "Information", "Image1", nullptr},
        {dialogs::MessageKind::kInformation, "การทำงานเสร็จเรียบร้อยแล้ว", "Information", "Image1",
         "message_information"},
        {dialogs::MessageKind::kError, "ไม่พบแฟ้มข้อมูลของโปรแกรมลูกหนี้และรายได้ ไม่พบแฟ้มข้อมูล", "Error",
         "Image2", "message_error"},
        {dialogs::MessageKind::kWarning, "Can not load file.", "Warning", "Image3",
         "message_warning"},
        {dialogs::MessageKind::kInformation,
         "การทำงานเสร็จเรียบร้อยแล้ว\nเพิ่มแล้ว: 296 แถว\nมีอยู่แล้ว: 2 แถว\nข้าม (ไม่มีรหัสลูกค้า): 1 แถว\n"
         "ข้าม (รหัสลูกค้ายาวเกิน 10 ตัวอักษร): 1 แถว\nถูกปฏิเสธ: 1 แถว\n"
         "ถูกปฏิเสธ (มีอักขระนอกโค้ดเพจ 874): 4 แถว",
         "Information", "Image1", "message_completion"},
        {dialogs::MessageKind::kError,
         "Cell does not contain a float value\nRow 2 (line 3 of the file), column 13: \"1,5\"",
         "Error", "Image2", nullptr},
    };
    // A fresh script per case installs the modal hook and removes it again on destruction.
    // DisplayMessage blocks in the window's modal loop while the queued step runs. Done()
    // afterwards proves the window really appeared and used up its step.
    for (const auto& c : cases) {
      ModalScript script;
      script.Expect("Form_DisplayMessage", [&](QDialog* d) {
        CHECK_EQ(d->windowTitle(), QString::fromLatin1(c.caption));
        for (const char* icon : {"Image1", "Image2", "Image3"}) {
          CHECK_EQ(Child<QLabel>(d, icon)->isVisible(), qstrcmp(icon, c.icon) == 0);
        }
        auto* label = Child<QLabel>(d, "Label1");
        CHECK_EQ(label->text(), U(c.text));
        CHECK_EQ(d->width(), std::max(label->width() + 88, 198));
        auto* panel = Child<QWidget>(d, "Panel1");
        CHECK_EQ(panel->x(), (d->width() - panel->width()) / 2);
        CHECK(panel->geometry().bottom() < d->height());
        CHECK(label->geometry().bottom() < panel->y());
        if (c.screenshot != nullptr) {
          Screenshot(d, c.screenshot);
        } else {
          CheckLayout(d);
        }
        // Pressing the button lets DisplayMessage return; without it the script would report the
        // window as left open and reject it.
        Click(Child<QWidget>(d, "Panel1"), "cxButton1");
      });
      // The text goes in as code page 874 bytes while the label is compared with the UTF-8
      // QString, so the conversion is checked too.
      dialogs::DisplayMessage(c.kind, Cp(c.text));
      CHECK(script.Done());
    }
  }

  // The clipboard is primed first so a change is visible. Ctrl+Shift+C must leave it alone, while
  // plain Ctrl+C copies just the message text and keeps the window open; Escape then closes it.
  void messageCtrlCCopiesOnlyTheText() {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ModalScript script;
    script.Expect("Form_DisplayMessage", [](QDialog* d) {
      QTest::keyClick(d, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
      CHECK_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
      QTest::keyClick(d, Qt::Key_C, Qt::ControlModifier);
      CHECK_EQ(QGuiApplication::clipboard()->text(), U("การทำงานเสร็จเรียบร้อยแล้ว"));
      CHECK(d->isVisible());
      QTest::keyClick(d, Qt::Key_Escape);
      CHECK(!d->isVisible());
    });
    dialogs::ShowInformation(Cp("การทำงานเสร็จเรียบร้อยแล้ว"));
    CHECK(script.Done());
  }

  // The cases show that a question mark is added to text ending in neither "." nor "?". Image1
  // goes with a Yes default and Image2 with a No default. Return answers with the default button,
  // and Escape answers false.
  void questionWindowTextsAndAnswers() {
    const struct {
      dialogs::DefaultButton button;
      const char* text;
      const char* shown;
      Qt::Key key;
      bool answer;
      const char* icon;
    } cases[] = {
        {dialogs::DefaultButton::kYes, "Continue", "Continue?", Qt::Key_Escape, false, "Image1"},
        {dialogs::DefaultButton::kYes, "คุณต้องการลบ?", "คุณต้องการลบ?", Qt::Key_Return, true,
         "Image1"},
        {dialogs::DefaultButton::kYes, "Stop.", "Stop.", Qt::Key_Return, true, "Image1"},
        {dialogs::DefaultButton::kNo, "Overwrite", "Overwrite?", Qt::Key_Return, false, "Image2"},
    };
    for (const auto& c : cases) {
      ModalScript script;
      script.Expect("Form_AskForYesNo", [&](QDialog* d) {
        CHECK_EQ(d->windowTitle(), QStringLiteral("Confirm"));
        auto* label = Child<QLabel>(d, "Label1");
        CHECK_EQ(label->text(), U(c.shown));
        CHECK_EQ(d->width(), std::max(label->width() + 88, 200));
        CHECK_EQ(Child<QLabel>(d, "Image1")->isVisible(), qstrcmp(c.icon, "Image1") == 0);
        CHECK_EQ(Child<QLabel>(d, "Image2")->isVisible(), qstrcmp(c.icon, "Image2") == 0);
        // Keys are sent to the focused widget, so the default button must be the one holding
        // focus, or Return would answer the other way.
        auto* focused = QApplication::focusWidget();
        CHECK(focused != nullptr);
        CHECK_EQ(focused->objectName(), c.button == dialogs::DefaultButton::kYes
                                            ? QStringLiteral("cxButton1")
                                            : QStringLiteral("cxButton2"));
        // The string_view comparison matches contents, not pointers, so only the Thai case is
        // photographed.
        if (c.text == std::string_view("คุณต้องการลบ?")) {
          Screenshot(d, "question");
        } else {
          CheckLayout(d);
        }
        QTest::keyClick(focused, c.key);
      });
      CHECK_EQ(dialogs::AskForYesNo(c.button, Cp(c.text)), c.answer);
      CHECK(script.Done());
    }
  }

  // No event loop runs here, so pending deferred deletions are run by hand before the checks. The
  // QPointer can then show whether hiding really destroyed the window.
  void waitWindowShowsAndReleasesItself() {
    dialogs::ShowWait();
    QPointer<TForm_Wait> wait = presenter_.WaitWindow();
    CHECK(!wait.isNull());
    CHECK(wait->isVisible());
    CHECK_EQ(wait->size(), QSize(185, 40));
    CHECK_EQ(wait->PanelText(), U("รอสักครู่..."));
    CHECK(wait->windowFlags() & Qt::WindowStaysOnTopHint);
    CHECK(wait->windowFlags() & Qt::FramelessWindowHint);
    Screenshot(wait, "wait");
    dialogs::HideWait();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CHECK(wait.isNull());
    CHECK(presenter_.WaitWindow() == nullptr);
    // A second pair right after the first leaves nothing behind either.
    dialogs::ShowWait();
    dialogs::HideWait();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Even a show immediately followed by a hide must leave no top-level wait window.
    for (QWidget* w : QApplication::topLevelWidgets()) CHECK(!qobject_cast<TForm_Wait*>(w));
  }

  // The detail steps go one line, two lines, one line, then empty. The window must grow beyond 185
  // × 40 while a detail is shown and get taller for the second line. An empty detail returns it to
  // exactly 185 × 40.
  void waitWindowShowsProgressAndGrowsOnlyForIt() {
    dialogs::ShowWait();
    QPointer<TForm_Wait> wait = presenter_.WaitWindow();
    CHECK(!wait.isNull());
    // CHECK does not stop the test, so this return keeps the later lines from dereferencing a null
    // window.
    if (wait.isNull()) return;
    // Shown means on the screen and painted, before the caller's work starts.
    CHECK(wait->windowHandle() != nullptr && wait->windowHandle()->isExposed());
    const QString progress = U("ทำแล้ว 120 จาก 5000 แถว");
    const QString waiting = U("ทำแล้ว 120 จาก 5000 แถว\nรอแฟ้มข้อมูลที่โปรแกรมอื่นใช้อยู่ 12 วินาที");
    const struct {
      QString detail;
      bool designed_size;
    } steps[] = {{progress, false}, {waiting, false}, {progress, false}, {QString(), true}};
    int last_height = 0;
    for (const auto& step : steps) {
      dialogs::UpdateWait(FromDisplay(step.detail));
      CHECK_EQ(wait->PanelText(), U("รอสักครู่..."));
      CHECK_EQ(wait->DetailText(), step.detail);
      if (step.designed_size) {
        CHECK_EQ(wait->size(), QSize(185, 40));
      } else {
        CHECK(wait->width() >= 185);
        CHECK(wait->height() > 40);
        auto* detail = Child<QLabel>(wait, "Label_Detail");
        CHECK(detail->isVisible());
        CHECK(detail->geometry().bottom() < wait->height());
        CHECK(detail->width() >= detail->sizeHint().width());
        CHECK(detail->height() >= detail->sizeHint().height());
        // More lines, a taller window; the same lines, the same size.
        if (step.detail == waiting) CHECK(wait->height() > last_height);
        last_height = wait->height();
      }
      // Recomputed from the frame size after every resize, so each size change must also re-centre
      // the window.
      const QPoint centred = CentredTopLeft(wait->screen()->size(), wait->frameGeometry().size(),
                                            WindowsVistaOrLater());
      CHECK_EQ(wait->pos(), centred);
      if (step.detail == waiting) Screenshot(wait, "wait_progress");
    }
    dialogs::HideWait();
    // After HideWait there is no window; this call must simply do nothing.
    dialogs::UpdateWait("after");  // no window: nothing happens
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CHECK(wait.isNull());
  }

  // Sizes are shown with thousands separators and "byte(s)": the leftover 100000 fills Label_Sav
  // and the normal 50000 fills Label_Dat. With no normal size and a zero leftover, both labels
  // read just "0".
  void recoveryWindowTextsAndAnswers() {
    const struct {
      dialogs::RecoveryKind kind;
      const char* file;
      std::optional<uint64_t> normal;
      uint64_t leftover;
      const char* sav_text;
      const char* dat_text;
      bool yes;
    } cases[] = {
        {dialogs::RecoveryKind::kSaveFile, "ARFILE01.SAV", 50000, 100000, "100,000 byte(s)",
         "50,000 byte(s)", true},
        {dialogs::RecoveryKind::kIndexTempFile, "ARFILE01.IX~", std::nullopt, 0, "0", "0", false},
    };
    for (const auto& c : cases) {
      ModalScript script;
      script.Expect("Form_FixRecov", [&](QDialog* d) {
        CHECK_EQ(d->windowTitle(), QStringLiteral("Attention!"));
        CHECK_EQ(d->size(), QSize(496, 345));
        CHECK_EQ(Child<QLabel>(d, "Label_FName")->text(), QString::fromLatin1(c.file));
        CHECK_EQ(Child<QLabel>(d, "Label_Sav")->text(), QString::fromLatin1(c.sav_text));
        CHECK_EQ(Child<QLabel>(d, "Label_Dat")->text(), QString::fromLatin1(c.dat_text));
        CHECK(Child<QLabel>(d, "Label_FName")->font().bold());
        auto* label1 = Child<QLabel>(d, "Label1");
        CHECK(label1->text().contains(U("\"แก้ไขแฟ้มข้อมูลที่เสียหาย\"")));
        // The word-wrapped explanation fits its 429 x 144 box.
        CHECK_EQ(label1->size(), QSize(429, 144));
        // The wrapped explanation must need no more than the fixed 144-pixel height at its 429
        // width, or its last lines would be cut.
        CHECK(label1->heightForWidth(429) <= 144);
        CHECK_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("cxButton1"));
        for (const char* name : {"Label2", "Label4", "Label5", "Label3"}) {
          CHECK(Child<QLabel>(d, name)->geometry().right() < d->width());
        }
        if (c.yes) {
          Screenshot(d, "recovery");
          Click(Child<QWidget>(d, "Panel1"), "cxButton1");
        } else {
          // Closing through the close box must count as No, so AskRecovery returns false for this
          // case.
          d->close();  // the close box
        }
      });
      CHECK_EQ(dialogs::AskRecovery(c.kind, c.file, c.normal, c.leftover), c.yes);
    }
  }
};

// Returns qExec's count of failed test functions; main adds it to the program tests' count.
int RunWindowsTests(int argc, char** argv) {
  WindowsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "gui_windows_test.moc"
