// The company windows and the main window over their real models, and a whole run of the
// program as a user would make it, on the offscreen platform.
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "app/company_chooser.h"
#include "app/main_window.h"
#include "company/company_texts.h"
#include "company/open_company_dialog.h"
#include "config/environment.h"
#include "config/settings.h"
#include "datafiles/customer_record.h"
#include "datafiles/side_files.h"
#include "dialogs/dialogs.h"
#include "fileaccess/end_program.h"
#include "gui/qt/company_editor.h"
#include "gui/qt/folder_picker.h"
#include "gui/qt/gui_test_support.h"
#include "gui/qt/main_window.h"
#include "gui/qt/open_company_dialog.h"
#include "gui/qt/program.h"
#include "gui/qt/qt_presenter.h"
#include "isam/isam.h"
#include "platform/env.h"

using namespace gui;
using namespace gui_test;

class ProgramTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir* scratch_ = nullptr;
  QString startup_;
  QString original_cwd_;
  QtPresenter presenter_;

  // A fresh start-up directory, current, with the settings folders inside the scratch folder.
  void FreshStartup() {
    delete scratch_;
    scratch_ = new QTemporaryDir();
    startup_ = scratch_->path() + QStringLiteral("/start");
    QDir().mkpath(startup_);
    QDir::setCurrent(startup_);
    qputenv("APPDATA", (scratch_->path() + QStringLiteral("/appdata")).toLocal8Bit());
    qputenv("TEMP", scratch_->path().toLocal8Bit());
    config::ResetSettings();
    CHECK(config::InitEnvironment());
  }
  // A company data directory with its ARINFO.DAT.
  QString MakeCompany(const char* name) {
    const QString dir = scratch_->path() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(dir);
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir);
    datafiles::SideFiles side;
    datafiles::WriteArInfo(platform::Env::Default(), side);
    QDir::setCurrent(before);
    return dir;
  }

 private Q_SLOTS:
  void cleanup() {
    const QStringList failures = TakeFailures();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
  }
  void initTestCase() {
    original_cwd_ = QDir::currentPath();
    dialogs::SetPresenter(&presenter_);
  }
  void cleanupTestCase() {
    dialogs::SetPresenter(nullptr);
    QDir::setCurrent(original_cwd_);
    delete scratch_;
  }

  void editorNewEntryFollowsTheName() {
    FreshStartup();
    const std::string start = config::StartupDirectory();
    company::CompanyEditorModel model;
    model.SetName("");
    model.SetDirectory(start);
    model.FormShow();
    TForm_OpenCompany_Edit form(model);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* name = Child<QLineEdit>(&form, "Edit1");
    auto* dir = Child<FolderPicker>(&form, "Edit2");
    CHECK_EQ(form.windowTitle(), QStringLiteral("Edit Company"));
    CHECK_EQ(form.size(), QSize(494, 150));
    CHECK_EQ(name->maxLength(), 50);
    CHECK_EQ(dir->text(), QString());
    CHECK(!dir->isEnabled());
    CHECK(!Child<QPushButton>(&form, "cxButton1")->isEnabled());
    TypeText(name, QStringLiteral("A/B:C"));
    // The proposal is shown with the platform's separators only.
    CHECK_EQ(dir->text(), QDir::toNativeSeparators(ToDisplay(start) + QStringLiteral("/ABC")));
    CHECK(dir->isEnabled());
    CHECK(Child<QPushButton>(&form, "cxButton1")->isEnabled());
    TypeText(name, U("ก"));
    CHECK_EQ(model.name(), "A/B:C" + Cp("ก"));  // typed text is stored as code page 874
    Screenshot(&form, "company_editor");
    // By hand, then back in the name field: the directory no longer follows.
    dir->setFocus();
    TypeText(dir->LineEdit(), QStringLiteral("X"));
    name->setFocus();
    TypeText(name, QStringLiteral("Z"));
    CHECK_EQ(dir->text(), QDir::toNativeSeparators(ToDisplay(start) + QStringLiteral("/ABC") +
                                                   U("ก") + QStringLiteral("X")));
    form.reject();  // Esc / close box
    CHECK_EQ(model.result(), company::ModalResult::kCancel);
  }

  // The directory picked in the folder tree: the drop-down opens 313 wide on the field's
  // folder; a click on another folder puts its path into the field and the editor's entry.
  void folderPickerChoosesFromTheTree() {
    FreshStartup();
    const QString a = MakeCompany("A"), b = MakeCompany("B");
    company::CompanyEditorModel model;
    model.SetName("A");
    model.SetDirectory(a.toStdString());
    model.FormShow();
    TForm_OpenCompany_Edit form(model);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* picker = Child<FolderPicker>(&form, "Edit2");
    QTest::mouseClick(Child<QWidget>(picker, "DropDown"), Qt::LeftButton);
    auto* tree = picker->findChild<QTreeView*>(QStringLiteral("FolderTree"));
    CHECK(tree != nullptr);
    if (tree == nullptr) return;
    CHECK(tree->isVisible());
    CHECK_EQ(tree->width(), FolderPicker::kDropDownWidth);
    auto* files = static_cast<QFileSystemModel*>(tree->model());
    CHECK_EQ(files->filePath(tree->currentIndex()), a);
    const QModelIndex other = files->index(b);
    tree->scrollTo(other);
    CHECK(QTest::qWaitFor([&] { return tree->visualRect(other).isValid(); }));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(other).center());
    CHECK(!tree->isVisible());
    CHECK_EQ(picker->text(), QDir::toNativeSeparators(b));
    CHECK_EQ(ToDisplay(model.directory()), QDir::toNativeSeparators(b));
    form.reject();
  }

  // The open drop-down's own keys and clicks: Esc and a click outside close it and change
  // nothing (and leave the editor open); Enter takes the highlighted folder.
  void folderPickerDropDownKeysAndClickOutside() {
    FreshStartup();
    const QString a = MakeCompany("A"), b = MakeCompany("B");
    const struct {
      const char* what;
      std::function<void(QTreeView*, QWidget*)> act;
      QString text;
    } cases[] = {
        {"Esc", [](QTreeView* tree, QWidget*) { QTest::keyClick(tree, Qt::Key_Escape); }, a},
        {"click outside",
         [](QTreeView*, QWidget* form) {
           QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
         },
         a},
        {"Enter", [](QTreeView* tree, QWidget*) { QTest::keyClick(tree, Qt::Key_Return); }, b},
    };
    for (const auto& c : cases) {
      company::CompanyEditorModel model;
      model.SetName("A");
      model.SetDirectory(a.toStdString());
      model.FormShow();
      TForm_OpenCompany_Edit form(model);
      form.show();
      QVERIFY(QTest::qWaitForWindowActive(&form));
      auto* picker = Child<FolderPicker>(&form, "Edit2");
      QTreeView* tree = picker->ShowDropDown();
      CHECK(tree->isVisible());
      // The user moves the highlight to B; only Enter takes it.
      auto* files = static_cast<QFileSystemModel*>(tree->model());
      tree->setCurrentIndex(files->index(b));
      c.act(tree, &form);
      if (!tree->isHidden()) Failures() << QLatin1String(c.what) + QStringLiteral(": still open");
      tree->hide();
      CHECK_EQ(picker->text(), QDir::toNativeSeparators(c.text));
      CHECK_EQ(ToDisplay(model.directory()), QDir::toNativeSeparators(c.text));
      CHECK(form.isVisible());
      CHECK_EQ(model.result(), company::ModalResult::kNone);
      form.reject();
    }
  }

  void reportTemplateRefusesDefaultName() {
    FreshStartup();
    const QString custom = startup_ + QStringLiteral("/RPT/_default");
    QDir().mkpath(custom);
    company::ReportTemplateDialogModel model;
    model.Fill("", config::StartupDirectory() + "\\Template");
    model.FormShow();
    TForm_OpenCompany_ReportTemplate form(model);
    form.show();
    auto* custom_option = Child<QRadioButton>(&form, "cxRadioButton2");
    auto* folder = Child<FolderPicker>(&form, "Edit1");
    CHECK(Child<QRadioButton>(&form, "cxRadioButton1")->isChecked());
    CHECK(!folder->isEnabled());
    QTest::mouseClick(custom_option, Qt::LeftButton, {}, QPoint(6, custom_option->height() / 2));
    CHECK(custom_option->isChecked());
    CHECK(folder->isEnabled());
    folder->setText(custom);
    Screenshot(&form, "report_template");
    ModalScript script;
    script.Expect("Form_DisplayMessage", [](QDialog* d) {
      CHECK_EQ(Child<QLabel>(d, "Label1")->text(), U("ไม่อนุญาตให้กำหนดชื่อ _Default"));
      d->accept();
    });
    Click(&form, "cxButton1");
    CHECK_EQ(model.result(), company::ModalResult::kNone);
    folder->setText(startup_ + QStringLiteral("/RPT"));
    Click(&form, "cxButton1");
    CHECK_EQ(model.result(), company::ModalResult::kOk);
  }

  // First start: no company list. The editor opens before the list; the new company is made,
  // then chosen with Enter on the grid.
  void openCompanyFirstStartCreatesAndChooses() {
    FreshStartup();
    const std::string start = config::StartupDirectory();
    ModalScript script;
    QString made;
    script.Expect("Form_OpenCompany_Edit", [&](QDialog* d) {
      auto* dir = Child<FolderPicker>(d, "Edit2");
      CHECK_EQ(dir->text(),
               QDir::toNativeSeparators(ToDisplay(start) + QStringLiteral("/DATAFILE")));
      CHECK_EQ(Child<QLineEdit>(d, "Edit1")->text(), QString());
      CHECK(!Child<QPushButton>(d, "cxButton1")->isEnabled());  // until the name changes
      TypeText(Child<QLineEdit>(d, "Edit1"), U("บริษัท ก"));
      CHECK(Child<QPushButton>(d, "cxButton1")->isEnabled());
      made = startup_ + QStringLiteral("/co1");
      dir->LineEdit()->clear();
      TypeText(dir->LineEdit(), made);
      script.Next("Form_AskForYesNo", [](QDialog* q) {
        CHECK_EQ(Child<QLabel>(q, "Label1")->text(), U("ไม่พบไดเร็คทอรี่ที่กำหนด. ต้องการสร้างใหม่?"));
        Click(Child<QWidget>(q, "Panel1"), "cxButton1");
      });
      Click(d, "cxButton1");
    });
    script.Expect("Form_OpenCompany", [&](QDialog* d) {
      auto* grid = Child<QTableWidget>(d, "Grid1");
      CHECK_EQ(grid->rowCount(), 90);
      CHECK_EQ(grid->horizontalHeaderItem(0)->text(), U("ชื่อกิจการ"));
      CHECK_EQ(grid->horizontalHeaderItem(1)->text(), U("แฟ้มข้อมูล"));
      CHECK(grid->isColumnHidden(2));
      CHECK_EQ(grid->columnWidth(0), 335);
      CHECK_EQ(grid->rowHeight(0), 26);
      CHECK_EQ(grid->item(0, 0)->text(), U("บริษัท ก"));
      CHECK_EQ(grid->item(0, 1)->text(), made);
      CHECK_EQ(grid->currentRow(), 0);
      CHECK(Child<QPushButton>(d, "Btn_Select")->isEnabled());
      CHECK_EQ(QApplication::focusWidget(), grid);
      Screenshot(d, "open_company");
      QTest::keyClick(grid, Qt::Key_Return);
    });
    company::OpenCompanyDialogModel model(new QtOpenCompanyView);
    model.SetAlwaysShow(true);
    CHECK(model.ChooseCompany());
    CHECK(script.Done());
    CHECK_EQ(ToDisplay(config::Settings().selected_data_dir), made);
    CHECK_EQ(config::Settings().selected_company_name, Cp("บริษัท ก"));
    CHECK(QDir(made).exists());
    CHECK_EQ(QDir::currentPath(), startup_);
  }

  // A list with two companies: keys and the popup menu on filled and empty slots.
  void openCompanyKeysAndPopupMenu() {
    FreshStartup();
    const QString a = MakeCompany("A"), b = MakeCompany("B");
    WriteFile(
        startup_ + QStringLiteral("/USERDRV.INI"),
        "A;" + a.toStdString() + "\r\n\r\nB;" + b.toStdString() + "|" + b.toStdString() + "\r\n");
    ModalScript script;
    script.Expect("Form_OpenCompany", [&](QDialog* d) {
      auto* grid = Child<QTableWidget>(d, "Grid1");
      auto* form = static_cast<TForm_OpenCompany*>(d);
      auto* select = Child<QPushButton>(d, "Btn_Select");
      // Slot 3 (B) has a template folder: the item is ticked.
      QTest::keyClick(grid, Qt::Key_Down);
      QTest::keyClick(grid, Qt::Key_Down);
      CHECK_EQ(grid->currentRow(), 2);
      QMenu* menu = form->PreparePopupMenu();
      auto item = [&](const char* name) { return menu->findChild<QAction*>(name); };
      CHECK(item("ReportTemplate1")->isChecked());
      // Captions and shortcuts in menu order, separators where they stand.
      const struct {
        const char* name;
        const char* caption;
        const char* keys;
      } items[] = {
          {"N9", "เลือก", "Enter"},
          {nullptr, nullptr, nullptr},
          {"N5", "แก้ไข...", "F5"},
          {nullptr, nullptr, nullptr},
          {"N3", "แทรก", "Ins"},
          {"N2", "ลบ...", "Del"},
          {nullptr, nullptr, nullptr},
          {"N1", "เลื่อนขึ้น", "F7"},
          {"N7", "เลื่อนลง", "F8"},
          {nullptr, nullptr, nullptr},
          {"ReportTemplate1", "Custom Report Template...", "F9"},
          {"F101", "F10", "F10"},
          {"ESC1", "ESC", "Esc"},
      };
      const QList<QAction*> actions = menu->actions();
      CHECK_EQ(actions.size(), qsizetype(std::size(items)));
      for (qsizetype i = 0; i < std::min(actions.size(), qsizetype(std::size(items))); ++i) {
        if (items[i].name == nullptr) {
          CHECK(actions[i]->isSeparator());
          continue;
        }
        CHECK_EQ(actions[i]->objectName(), QLatin1String(items[i].name));
        CHECK_EQ(actions[i]->text(), U(items[i].caption));
        CHECK_EQ(actions[i]->shortcut().toString(), QLatin1String(items[i].keys));
      }
      CHECK_EQ(menu->defaultAction(), item("N9"));
      CHECK_EQ(menu->font().family(), d->font().family());
      CHECK(!item("F101")->isVisible() && !item("ESC1")->isVisible());
      menu->adjustSize();
      Screenshot(menu, "open_company_menu");
      // The empty slot 2: Select off, "ลบ" without a question.
      QTest::keyClick(grid, Qt::Key_Up);
      CHECK(!select->isEnabled());
      menu = form->PreparePopupMenu();
      CHECK_EQ(item("N2")->text(), U("ลบ"));
      CHECK(!item("N9")->isEnabled());
      CHECK(!item("ReportTemplate1")->isEnabled());
      QTest::keyClick(grid, Qt::Key_Delete);  // no question expected
      CHECK_EQ(grid->item(1, 0)->text(), QStringLiteral("B"));
      CHECK(select->isEnabled());
      // Delete on a filled slot asks; No keeps it.
      script.Expect("Form_AskForYesNo", [](QDialog* q) {
        CHECK_EQ(Child<QLabel>(q, "Label1")->text(), U("คุณต้องการลบ?"));
        QTest::keyClick(q, Qt::Key_Escape);
      });
      QTest::keyClick(grid, Qt::Key_Delete);
      CHECK_EQ(grid->item(1, 0)->text(), QStringLiteral("B"));
      // F7 moves B up; Insert makes an empty slot above it.
      QTest::keyClick(grid, Qt::Key_F7);
      CHECK_EQ(grid->item(0, 0)->text(), QStringLiteral("B"));
      CHECK_EQ(grid->currentRow(), 0);
      QTest::keyClick(grid, Qt::Key_Insert);
      CHECK_EQ(grid->item(0, 0)->text(), QString());
      CHECK_EQ(grid->item(1, 0)->text(), QStringLiteral("B"));
      // A right click on A opens the menu on A's row; its "เลื่อนขึ้น" moves A above B.
      const QPoint on_a = grid->visualItemRect(grid->item(2, 0)).center();
      OnShown popup("PopupMenu1", [](QWidget* shown) {
        auto* menu = static_cast<QMenu*>(shown);
        QAction* up = menu->findChild<QAction*>(QStringLiteral("N1"));
        CHECK(up != nullptr && up->isEnabled());
        if (up != nullptr) {
          QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(up).center());
        }
        if (menu->isVisible()) {
          Failures() << QStringLiteral("the popup menu stayed open");
          menu->close();
        }
      });
      QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, on_a);
      CHECK_EQ(grid->currentRow(), 2);
      QContextMenuEvent right_click(QContextMenuEvent::Mouse, on_a,
                                    grid->viewport()->mapToGlobal(on_a));
      QApplication::sendEvent(grid->viewport(), &right_click);
      CHECK(popup.Done());
      CHECK_EQ(grid->item(1, 0)->text(), QStringLiteral("A"));
      CHECK_EQ(grid->item(2, 0)->text(), QStringLiteral("B"));
      CHECK_EQ(grid->currentRow(), 1);
      QTest::keyClick(grid, Qt::Key_Escape);
    });
    company::OpenCompanyDialogModel model(new QtOpenCompanyView);
    model.SetAlwaysShow(true);
    CHECK(!model.ChooseCompany());
    CHECK(script.Done());
    // The edits were written back when the window closed.
    QFile list(startup_ + QStringLiteral("/USERDRV.INI"));
    CHECK(list.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = list.readAll().split('\n');
    CHECK_EQ(lines.value(0), QByteArray("\r"));
    CHECK(lines.value(1).startsWith("A;"));
    CHECK(lines.value(2).startsWith("B;"));
  }

  // The remembered company drawn bold; a double click chooses.
  void openCompanyBoldRememberedRowAndDoubleClick() {
    FreshStartup();
    const QString a = MakeCompany("A"), b = MakeCompany("B");
    WriteFile(startup_ + QStringLiteral("/USERDRV.INI"),
              "A;" + a.toStdString() + "\r\nB;" + b.toStdString() + "\r\n");
    CHECK_EQ(platform::WriteWholeFile(
                 platform::Env::Default(), config::ConfigFilePath(),
                 "OPENCOMPANY_COMPANY=b\r\nOPENCOMPANY_DIR=" + b.toStdString() + "\r\n"),
             0);
    ModalScript script;
    script.Expect("Form_OpenCompany", [&](QDialog* d) {
      auto* grid = Child<QTableWidget>(d, "Grid1");
      CHECK_EQ(grid->currentRow(), 1);
      // The list starts at its first slot: the remembered second slot does not scroll it.
      CHECK_EQ(grid->verticalScrollBar()->value(), 0);
      CHECK(grid->item(1, 0)->font().bold());
      CHECK(grid->item(1, 1)->font().bold());
      CHECK(!grid->item(0, 0)->font().bold());
      const QRect cell = grid->visualItemRect(grid->item(0, 0));
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
      CHECK_EQ(grid->currentRow(), 0);
      CHECK(grid->item(1, 0)->font().bold());  // bold stays with the remembered company
      DoubleClick(grid->viewport(), cell.center());
    });
    company::OpenCompanyDialogModel model(new QtOpenCompanyView);
    model.SetAlwaysShow(true);
    CHECK(model.ChooseCompany());
    CHECK(script.Done());
    CHECK_EQ(ToDisplay(config::Settings().selected_data_dir), a);
    CHECK_EQ(ToDisplay(config::Settings().open_company_dir), a);  // remembered for next time
  }

  // The grid's function keys: F8 moves the company down, F5 edits it, F9 opens its report
  // template, F10 chooses it.
  void openCompanyFunctionKeys() {
    FreshStartup();
    const QString a = MakeCompany("A"), b = MakeCompany("B");
    WriteFile(startup_ + QStringLiteral("/USERDRV.INI"),
              "A;" + a.toStdString() + "\r\nB;" + b.toStdString() + "\r\n");
    ModalScript script;
    script.Expect("Form_OpenCompany", [&](QDialog* d) {
      auto* grid = Child<QTableWidget>(d, "Grid1");
      CHECK_EQ(grid->currentRow(), 0);
      QTest::keyClick(grid, Qt::Key_F8);
      CHECK_EQ(grid->item(0, 0)->text(), QStringLiteral("B"));
      CHECK_EQ(grid->item(1, 0)->text(), QStringLiteral("A"));
      CHECK_EQ(grid->currentRow(), 1);
      script.Next("Form_OpenCompany_Edit", [&](QDialog* e) {
        CHECK_EQ(Child<QLineEdit>(e, "Edit1")->text(), QStringLiteral("A"));
        CHECK_EQ(Child<FolderPicker>(e, "Edit2")->text(), a);
        CHECK_EQ(QApplication::focusWidget(), Child<QLineEdit>(e, "Edit1"));  // ready to type
        QTest::keyClick(e, Qt::Key_Escape);
      });
      QTest::keyClick(grid, Qt::Key_F5);
      script.Next("Form_OpenCompany_ReportTemplate", [](QDialog* r) {
        CHECK(Child<QRadioButton>(r, "cxRadioButton1")->isChecked());
        QTest::keyClick(r, Qt::Key_Escape);
      });
      QTest::keyClick(grid, Qt::Key_F9);
      QTest::keyClick(grid, Qt::Key_F10);
    });
    company::OpenCompanyDialogModel model(new QtOpenCompanyView);
    model.SetAlwaysShow(true);
    CHECK(model.ChooseCompany());
    CHECK(script.Done());
    CHECK_EQ(ToDisplay(config::Settings().selected_data_dir), a);
  }

  // Tab visits each window's controls in the designed order (disabled ones skipped) and
  // comes round again; Tab in the grid leaves it.
  void tabOrders() {
    FreshStartup();
    const QString a = MakeCompany("A");
    WriteFile(startup_ + QStringLiteral("/USERDRV.INI"), "A;" + a.toStdString() + "\r\n");
    // The design names Tab goes through from `first`; a folder picker's inner field counts as
    // the picker.
    auto tab_cycle = [](QWidget* first, int steps) {
      QStringList names;
      first->setFocus();
      for (int i = 0; i < steps; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) break;
        QWidget* named = qobject_cast<FolderPicker*>(focused->parentWidget()) != nullptr
                             ? focused->parentWidget()
                             : focused;
        names << named->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
      }
      return names.join(QLatin1Char(' '));
    };
    ModalScript script;
    script.Expect("Form_OpenCompany", [&](QDialog* d) {
      CHECK_EQ(tab_cycle(Child<QWidget>(d, "Grid1"), 6),
               QStringLiteral("Grid1 cxCheckBox1 Btn_Select Btn_Edit Btn_Exit Grid1"));
      script.Next("Form_OpenCompany_Edit", [&](QDialog* e) {
        CHECK_EQ(tab_cycle(Child<QWidget>(e, "Edit1"), 5),
                 QStringLiteral("Edit1 Edit2 cxButton1 Btn_Cancel Edit1"));
        QTest::keyClick(e, Qt::Key_Escape);
      });
      Click(d, "Btn_Edit");
      QTest::keyClick(Child<QWidget>(d, "Grid1"), Qt::Key_Escape);
    });
    company::OpenCompanyDialogModel model(new QtOpenCompanyView);
    model.SetAlwaysShow(true);
    CHECK(!model.ChooseCompany());
    CHECK(script.Done());

    const QString good = scratch_->path() + QStringLiteral("/good.csv");
    WriteFile(good, ImportCsv(1));
    MainWindow window;
    app::FixedCompanyChooser chooser(a.toStdString());
    app::TForm1 controller(&window, &chooser);
    window.Bind(&controller);
    CHECK(controller.FormCreate());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    CHECK_EQ(tab_cycle(Child<QWidget>(&window, "Inp_2"), 3),
             QStringLiteral("Inp_2 cxButton2 Inp_2"));
    CHECK(controller.LoadChosenFile(good.toStdString()));
    CHECK_EQ(tab_cycle(Child<QWidget>(&window, "Inp_2"), 4),
             QStringLiteral("Inp_2 cxButton1 cxButton2 Inp_2"));
    window.close();
    QDir::setCurrent(startup_);
  }

  // Exit closes the window through the close sequence; the program's loop hears of it once.
  void mainWindowExitClosesOnce() {
    FreshStartup();
    const QString company_dir = MakeCompany("EXIT");
    MainWindow window;
    app::FixedCompanyChooser chooser(company_dir.toStdString());
    app::TForm1 controller(&window, &chooser);
    window.Bind(&controller);
    CHECK(controller.FormCreate());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int closed = 0;
    connect(&window, &MainWindow::Closed, this, [&closed] { ++closed; });
    Click(&window, "cxButton2");
    CHECK(!window.isVisible());
    CHECK_EQ(controller.State(), app::MainState::kEnded);
    CHECK_EQ(closed, 1);
    QDir::setCurrent(startup_);
  }

  // The main window over the real controller: the state table of "Import" and the path.
  void mainWindowStateTable() {
    FreshStartup();
    const QString company_dir = MakeCompany("MAIN");
    const QString good = scratch_->path() + QStringLiteral("/good.csv");
    const QString narrow = scratch_->path() + QStringLiteral("/narrow.csv");
    WriteFile(good, ImportCsv(2));
    WriteFile(narrow, ImportCsv(2, 11));
    MainWindow window;
    app::FixedCompanyChooser chooser(company_dir.toStdString());
    app::TForm1 controller(&window, &chooser);
    window.Bind(&controller);
    CHECK(controller.FormCreate());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* inp2 = Child<QLineEdit>(&window, "Inp_2");
    auto* import = Child<QPushButton>(&window, "cxButton1");
    auto* marker = Child<QLabel>(&window, "Label2");
    CHECK_EQ(window.windowTitle(), company_dir);
    CHECK_EQ(window.size(), QSize(459, 118));
    CHECK_EQ(marker->text(), QString());
    CHECK_EQ(QApplication::focusWidget(), inp2);
    CHECK(!import->isEnabled());
    CHECK(import->isDefault());

    // OpenDialog1 answered in place of the user; each use checks how the window set it up.
    int dialogs_run = 0;
    auto choose = [&](const QString& path) {
      MainWindow::SetOpenDialogHook([&dialogs_run, path](QFileDialog& dialog) {
        ++dialogs_run;
        CHECK_EQ(dialog.objectName(), QStringLiteral("OpenDialog1"));
        CHECK_EQ(dialog.nameFilters(), QStringList({QStringLiteral("*.txt; *.csv (*.txt *.csv)"),
                                                    QStringLiteral("*.* (*)")}));
        CHECK_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        return path;
      });
    };
    // A file that passes: Import enabled and focused.
    choose(good);
    window.EllipsisAction()->trigger();
    CHECK_EQ(dialogs_run, 1);
    CHECK_EQ(inp2->text(), good);
    CHECK(import->isEnabled());
    CHECK_EQ(QApplication::focusWidget(), import);
    Screenshot(&window, "main_window");
    // Cancel changes nothing.
    choose(QString());
    window.EllipsisAction()->trigger();
    CHECK_EQ(dialogs_run, 2);
    CHECK_EQ(inp2->text(), good);
    CHECK(import->isEnabled());
    CHECK_EQ(QApplication::focusWidget(), import);
    // Eleven columns fail: the message, Import off, the path emptied and focused.
    ModalScript script;
    choose(narrow);
    script.Expect("Form_DisplayMessage", [](QDialog* d) {
      CHECK_EQ(d->windowTitle(), QStringLiteral("Error"));
      // The table keeps the width of the file loaded before, so the missing title is named.
      CHECK_EQ(Child<QLabel>(d, "Label1")->text(),
               U("Can not load file.\nThe sixteenth title does not match \"วางบิล 1\"."));
      QTest::keyClick(d, Qt::Key_Return);
    });
    window.EllipsisAction()->trigger();
    MainWindow::SetOpenDialogHook(nullptr);
    CHECK(script.Done());
    CHECK(!import->isEnabled());
    CHECK_EQ(inp2->text(), QString());
    // The message window had the activation; given back, it lands on the path.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    CHECK_EQ(QApplication::focusWidget(), inp2);

    // The fix marker: Ctrl+Alt+F12 toggles; with Shift it does nothing.
    QTest::keyClick(inp2, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    CHECK_EQ(marker->text(), QStringLiteral("**INCLUDE FIX**"));
    CHECK_EQ(marker->geometry().right() + 1, 453);
    Screenshot(&window, "main_window_marker");
    QTest::keyClick(inp2, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    CHECK_EQ(marker->text(), QStringLiteral("**INCLUDE FIX**"));
    QTest::keyClick(import, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    CHECK_EQ(marker->text(), QString());

    // The close box runs the close sequence, once.
    window.close();
    CHECK_EQ(controller.State(), app::MainState::kEnded);
    controller.FormClose();
    CHECK_EQ(controller.State(), app::MainState::kEnded);
  }

  // Enter is the default button's key everywhere in the window; a typed path is loaded and
  // checked by Enter or by leaving the field before Import can use it; Enter on Exit exits.
  void mainWindowEnterAndTypedPaths() {
    FreshStartup();
    const QString company_dir = MakeCompany("ENTER");
    const QString first = scratch_->path() + QStringLiteral("/first.csv");
    const QString second = scratch_->path() + QStringLiteral("/second.csv");
    const QString missing = scratch_->path() + QStringLiteral("/missing.csv");
    WriteFile(first, ImportCsv(1));
    WriteFile(second, ImportCsv(2));
    ModalScript script;  // every window that opens must be expected
    {
      MainWindow window;
      app::FixedCompanyChooser chooser(company_dir.toStdString());
      app::TForm1 controller(&window, &chooser);
      window.Bind(&controller);
      CHECK(controller.FormCreate());
      window.show();
      QVERIFY(QTest::qWaitForWindowActive(&window));
      auto* inp2 = Child<QLineEdit>(&window, "Inp_2");
      auto* import = Child<QPushButton>(&window, "cxButton1");
      // Nothing to import yet: Enter in the empty field does nothing.
      QTest::keyClick(inp2, Qt::Key_Return);
      CHECK(window.isVisible());
      // A typed path, Enter: loaded and checked, nothing imported yet.
      TypeText(inp2, first);
      CHECK(!import->isEnabled());
      QTest::keyClick(inp2, Qt::Key_Return);
      CHECK(import->isEnabled());
      CHECK_EQ(QApplication::focusWidget(), import);
      CHECK_EQ(controller.Table().RowCount(), 2);
      // Edited again: Import waits; Tab leaves the field and the path is loaded.
      inp2->setFocus();
      inp2->clear();
      TypeText(inp2, second);
      CHECK(!import->isEnabled());
      QTest::keyClick(inp2, Qt::Key_Tab);
      QCoreApplication::processEvents();
      CHECK(import->isEnabled());
      CHECK_EQ(controller.Table().RowCount(), 3);
      CHECK_EQ(QApplication::focusWidget(), import);
      // A path that cannot be opened: its error, and Import stays off.
      inp2->setFocus();
      inp2->clear();
      TypeText(inp2, missing);
      script.Expect("Form_DisplayMessage", [&](QDialog* d) {
        CHECK_EQ(Child<QLabel>(d, "Label1")->text(), QStringLiteral("Cannot open file ") + missing);
        QTest::keyClick(d, Qt::Key_Return);
      });
      QTest::keyClick(inp2, Qt::Key_Return);
      CHECK(script.Done());
      CHECK(!import->isEnabled());
      CHECK_EQ(inp2->text(), missing);
      window.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&window));
      // Enter on a focused Exit exits.
      Child<QPushButton>(&window, "cxButton2")->setFocus();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      CHECK(!window.isVisible());
      CHECK_EQ(controller.State(), app::MainState::kEnded);
    }
    QDir::setCurrent(startup_);
    {
      MainWindow window;
      app::FixedCompanyChooser chooser(company_dir.toStdString());
      app::TForm1 controller(&window, &chooser);
      window.Bind(&controller);
      CHECK(controller.FormCreate());
      window.show();
      QVERIFY(QTest::qWaitForWindowActive(&window));
      auto* inp2 = Child<QLineEdit>(&window, "Inp_2");
      TypeText(inp2, first);
      QTest::keyClick(inp2, Qt::Key_Return);
      // A held Enter repeats: the repeat must not import the file its first press loaded.
      inp2->setFocus();
      QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
      QApplication::sendEvent(inp2, &repeat);
      CHECK(window.isVisible());
      // Enter in the field with the checked path is the default button: the import runs.
      script.Expect("Form_DisplayMessage", [](QDialog* d) {
        CHECK_EQ(Child<QLabel>(d, "Label1")->text(),
                 U("การทำงานเสร็จเรียบร้อยแล้ว\nเพิ่มแล้ว: 1 แถว\nมีอยู่แล้ว: 0 แถว\n"
                   "ข้าม (ไม่มีรหัสลูกค้า): 0 แถว\nข้าม (รหัสลูกค้ายาวเกิน 10 ตัวอักษร): 0 แถว\n"
                   "ถูกปฏิเสธ: 0 แถว"));
        QTest::keyClick(d, Qt::Key_Return);
      });
      QTest::keyClick(inp2, Qt::Key_Return);
      CHECK(script.Done());
      CHECK(!window.isVisible());
      CHECK_EQ(controller.LastImport().added, 1);
    }
    QDir::setCurrent(startup_);
  }

  // The ellipsis from the keyboard: each key opens OpenDialog1 from the path field, in the
  // folder of the last CSV chosen in this run; the current directory stays where it was.
  void mainWindowEllipsisKeysAndStartFolder() {
    FreshStartup();
    const QString company_dir = MakeCompany("KEYS");
    const QString folder = scratch_->path() + QStringLiteral("/csv files");
    QDir().mkpath(folder);
    const QString csv = folder + QStringLiteral("/in.csv");
    WriteFile(csv, ImportCsv(1));
    MainWindow window;
    app::FixedCompanyChooser chooser(company_dir.toStdString());
    app::TForm1 controller(&window, &chooser);
    window.Bind(&controller);
    CHECK(controller.FormCreate());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* inp2 = Child<QLineEdit>(&window, "Inp_2");
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      bool opens;
    } cases[] = {
        {Qt::Key_Return, Qt::ControlModifier, true},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_F4, Qt::NoModifier, true},
        {Qt::Key_Down, Qt::AltModifier, true},
        {Qt::Key_F4, Qt::ShiftModifier, false},
        {Qt::Key_Down, Qt::NoModifier, false},
    };
    int run = 0;
    for (const auto& c : cases) {
      QString opened_in;
      bool opened = false;
      MainWindow::SetOpenDialogHook([&](QFileDialog& dialog) {
        opened = true;
        opened_in = dialog.directory().absolutePath();
        return run == 0 ? csv : QString();  // the first chooses, the others cancel
      });
      inp2->setFocus();
      QTest::keyClick(inp2, c.key, c.modifiers);
      CHECK_EQ(opened, c.opens);
      if (opened && run++ > 0) CHECK_EQ(opened_in, folder);  // after the first choice
      CHECK_EQ(QDir::currentPath(), company_dir);
    }
    MainWindow::SetOpenDialogHook(nullptr);
    CHECK_EQ(inp2->text(), csv);
    window.close();
    QDir::setCurrent(startup_);
  }

  // Ctrl+Alt+F12 by its Qt key, and on X11 by the console-switch keysym or the key code the
  // usual keymap sends instead.
  void mainWindowFixMarkerKeyMapping() {
    const struct {
      int qt_key;
      quint32 scan_code, keysym;
      const char* platform;
      app::Key key;
    } cases[] = {
        {Qt::Key_F12, 0, 0, "offscreen", app::Key::kF12},
        {Qt::Key_F12, 96, 0xFFC9, "xcb", app::Key::kF12},
        {0, 96, 0x1008FE0C, "xcb", app::Key::kF12},
        {Qt::Key_unknown, 96, 0, "xcb", app::Key::kF12},
        {Qt::Key_unknown, 0, 0x1008FE0C, "xcb", app::Key::kF12},
        {0, 96, 0x1008FE0C, "wayland", app::Key::kOther},
        {Qt::Key_F11, 95, 0xFFC8, "xcb", app::Key::kOther},
        {0, 95, 0x1008FE0B, "xcb", app::Key::kOther},  // Ctrl+Alt+F11
        {Qt::Key_A, 96, 0x61, "xcb", app::Key::kOther},
    };
    for (const auto& c : cases) {
      CHECK_EQ(MainWindow::KeyOf(c.qt_key, c.scan_code, c.keysym, QLatin1String(c.platform)), c.key);
    }
  }

  // Where the X server keeps Ctrl+Alt+F12's press for its console switch, the window sees
  // Ctrl and Alt go down and up and then F12's release alone: that toggles the marker, once;
  // other sequences do not.
  void mainWindowFixMarkerFromTheReleaseAlone() {
    FreshStartup();
    const QString company_dir = MakeCompany("MARKER");
    MainWindow window;
    app::FixedCompanyChooser chooser(company_dir.toStdString());
    app::TForm1 controller(&window, &chooser);
    window.Bind(&controller);
    CHECK(controller.FormCreate());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* inp2 = Child<QLineEdit>(&window, "Inp_2");
    constexpr auto P = QEvent::KeyPress, R = QEvent::KeyRelease;
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier,
                                ctrl_alt = Qt::ControlModifier | Qt::AltModifier;
    struct Event {
      QEvent::Type type;
      int key;
      Qt::KeyboardModifiers modifiers;
    };
    const struct {
      const char* what;
      std::vector<Event> events;
      bool toggles;
    } cases[] = {
        {"press kept by the server",
         {{P, Qt::Key_Control, ctrl},
          {P, Qt::Key_Alt, ctrl_alt},
          {R, Qt::Key_Control, ctrl_alt},
          {R, Qt::Key_Alt, Qt::AltModifier},
          {R, Qt::Key_F12, none}},
         true},
        {"press delivered",
         {{P, Qt::Key_Control, ctrl},
          {P, Qt::Key_Alt, ctrl_alt},
          {P, Qt::Key_F12, ctrl_alt},
          {R, Qt::Key_F12, ctrl_alt},
          {R, Qt::Key_Alt, ctrl_alt},
          {R, Qt::Key_Control, ctrl}},
         true},
        {"with Shift",
         {{P, Qt::Key_Control, ctrl},
          {P, Qt::Key_Alt, ctrl_alt},
          {P, Qt::Key_Shift, ctrl_alt | Qt::ShiftModifier},
          {R, Qt::Key_Shift, ctrl_alt},
          {R, Qt::Key_Alt, ctrl_alt},
          {R, Qt::Key_Control, ctrl},
          {R, Qt::Key_F12, none}},
         false},
        {"another key between",
         {{P, Qt::Key_Control, ctrl},
          {P, Qt::Key_Alt, ctrl_alt},
          {P, Qt::Key_A, ctrl_alt},
          {R, Qt::Key_A, ctrl_alt},
          {R, Qt::Key_Alt, ctrl_alt},
          {R, Qt::Key_Control, ctrl},
          {R, Qt::Key_F12, none}},
         false},
        {"F12 alone", {{P, Qt::Key_F12, none}, {R, Qt::Key_F12, none}}, false},
        {"release without a chord", {{R, Qt::Key_F12, none}}, false},
    };
    for (const auto& c : cases) {
      const std::string before = controller.FixMarker();
      inp2->setFocus();
      for (const Event& e : c.events) {
        // The table lists what modifiers() reports, as on X11 (a modifier key's press includes
        // itself); QKeyEvent reports a modifier key's own bit flipped from what it was given.
        const Qt::KeyboardModifiers own = e.key == Qt::Key_Control ? Qt::ControlModifier
                                          : e.key == Qt::Key_Alt   ? Qt::AltModifier
                                          : e.key == Qt::Key_Shift ? Qt::ShiftModifier
                                                                   : Qt::NoModifier;
        QKeyEvent event(e.type, e.key, e.modifiers ^ own, e.key == Qt::Key_F12 ? 96 : 0, 0, 0);
        QApplication::sendEvent(inp2, &event);
      }
      if ((controller.FixMarker() != before) != c.toggles) {
        Failures() << QLatin1String(c.what) + QStringLiteral(": marker toggled wrongly");
      }
    }
    window.close();
    QDir::setCurrent(startup_);
  }

  // Shown, the main window sits centred on the screen.
  void mainWindowCentresItself() {
    FreshStartup();
    const QString company_dir = MakeCompany("CENTRE");
    MainWindow window;
    app::FixedCompanyChooser chooser(company_dir.toStdString());
    app::TForm1 controller(&window, &chooser);
    window.Bind(&controller);
    CHECK(controller.FormCreate());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->geometry();
    const QRect frame = window.frameGeometry();
    CHECK(qAbs(frame.center().x() - screen.center().x()) <= 1);
    CHECK(qAbs(frame.center().y() - screen.center().y()) <= 1);
    window.close();
    QDir::setCurrent(startup_);
  }

  // A company whose ARFILE01 is damaged: the program shows the engine's error and then writes
  // that error's explanation from QXERROR.MSG in the start-up directory to standard output,
  // not the one in the company's folder.
  void damagedCompanyIsExplainedFromTheStartupCatalogue() {
    FreshStartup();
    const QString company_dir = MakeCompany("BAD");
    WriteFile(company_dir + QStringLiteral("/ARFILE01.DAT"), "0123456789");  // header cut: 10070
    WriteFile(company_dir + QStringLiteral("/QXERROR.MSG"), "%ERROR%10070\r\nwrong folder\r\n");
    WriteFile(startup_ + QStringLiteral("/QXERROR.MSG"),
              "%ERROR%10070\r\nThe data file is damaged.\r\n%ERROR%10071\r\nnot this\r\n");
    WriteFile(startup_ + QStringLiteral("/USERDRV.INI"),
              "Bad;" + company_dir.toStdString() + "\r\n");
    // Standard output goes to a file for the run.
    const QString out_path = scratch_->path() + QStringLiteral("/stdout.txt");
    std::fflush(stdout);
    const int saved = ::dup(::fileno(stdout));
    FILE* out_file = std::fopen(out_path.toLocal8Bit().constData(), "wb");
    CHECK(saved >= 0 && out_file != nullptr);
    if (saved < 0 || out_file == nullptr) return;
    ::dup2(::fileno(out_file), ::fileno(stdout));
    auto printed = [&] {
      std::fflush(stdout);
      QFile f(out_path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ModalScript script;
    script.Expect("Form_OpenCompany", [](QDialog* d) { Click(d, "Btn_Select"); });
    script.Expect("Form_DisplayMessage", [&](QDialog* d) {
      CHECK(Child<QLabel>(d, "Label1")->text().startsWith(QStringLiteral("10070: ")));
      CHECK(!printed().contains("The data file"));  // the explanation follows the error
      Click(Child<QWidget>(d, "Panel1"), "cxButton1");
    });
    script.Expect("Form_DisplayMessage",
                  [](QDialog* d) { Click(Child<QWidget>(d, "Panel1"), "cxButton1"); });
    const int code = RunProgram();
    const QByteArray out = printed();
    ::dup2(saved, ::fileno(stdout));
    ::close(saved);
    std::fclose(out_file);
    dialogs::SetPresenter(&presenter_);
    fileaccess::ClearEndRequest();  // the fatal error asked the process to end
    QDir::setCurrent(startup_);
    CHECK_EQ(code, 0);
    CHECK(script.Done());
    CHECK_EQ(out.count("The data file is damaged.\r\n"), 1);
    CHECK(!out.contains("wrong folder"));
    CHECK(!out.contains("not this"));
  }

  // As a user would: no company list yet, the company made in the editor, chosen, a CSV
  // picked in the file dialog and imported, the completion confirmed; the program ends with 0.
  void fullRunThroughTheWindows() {
    FreshStartup();
    const QString company_dir = MakeCompany("FULL");
    const QString csv = scratch_->path() + QStringLiteral("/customers.csv");
    WriteFile(csv, ImportCsv(3));
    ModalScript script;
    script.Expect("Form_OpenCompany_Edit", [&](QDialog* d) {
      TypeText(Child<QLineEdit>(d, "Edit1"), U("บริษัท ทดสอบ"));
      auto* dir = Child<FolderPicker>(d, "Edit2");
      dir->LineEdit()->clear();
      TypeText(dir->LineEdit(), company_dir);
      QTest::keyClick(d, Qt::Key_F10);
    });
    script.Expect("Form_OpenCompany", [](QDialog* d) {
      CHECK_EQ(Child<QTableWidget>(d, "Grid1")->item(0, 0)->text(), U("บริษัท ทดสอบ"));
      Click(d, "Btn_Select");
    });
    bool imported = false;
    // The main window is not modal: act once it has been shown and the event loop runs.
    OnShown main_window("Form1", [&](QWidget* shown) {
      auto* window = qobject_cast<MainWindow*>(shown);
      CHECK(window != nullptr);
      if (window == nullptr) return;
      CHECK_EQ(window->windowTitle(), company_dir);
      // The file dialog as a user answers it: the path typed into its file name field, Enter.
      // (The field has the focus, so QFileDialog::selectFile would leave it empty.)
      script.Expect("OpenDialog1", [&](QDialog* d) {
        auto* file_name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        CHECK(file_name != nullptr);
        if (file_name == nullptr) return;
        CHECK_EQ(QApplication::focusWidget(), file_name);
        file_name->clear();
        TypeText(file_name, csv);
        QTest::keyClick(file_name, Qt::Key_Return);
      });
      window->EllipsisAction()->trigger();
      auto* import = Child<QPushButton>(window, "cxButton1");
      CHECK_EQ(Child<QLineEdit>(window, "Inp_2")->text(), csv);
      CHECK(import->isEnabled());
      // The dialog had the activation. The offscreen platform has no window manager to give
      // it back, so the test does; then the focus lands on Import.
      CHECK_EQ(window->focusWidget(), import);
      window->activateWindow();
      CHECK(QTest::qWaitForWindowActive(window));
      CHECK_EQ(QApplication::focusWidget(), import);
      script.Expect("Form_DisplayMessage", [&](QDialog* d) {
        CHECK_EQ(d->windowTitle(), QStringLiteral("Information"));
        CHECK_EQ(Child<QLabel>(d, "Label1")->text(),
                 U("การทำงานเสร็จเรียบร้อยแล้ว\nเพิ่มแล้ว: 3 แถว\nมีอยู่แล้ว: 0 แถว\n"
                   "ข้าม (ไม่มีรหัสลูกค้า): 0 แถว\nข้าม (รหัสลูกค้ายาวเกิน 10 ตัวอักษร): 0 แถว\n"
                   "ถูกปฏิเสธ: 0 แถว"));
        imported = true;
        Click(Child<QWidget>(d, "Panel1"), "cxButton1");
      });
      // Import is focused and the default button: Enter starts it.
      QTest::keyClick(import, Qt::Key_Return);
      // The end of the import closes the window; should a step have gone wrong, close it here
      // so that the run ends and the failures are reported.
      if (window->isVisible()) {
        Failures() << QStringLiteral("the main window stayed open after the import");
        window->close();
      }
    });
    const int code = RunProgram();
    CHECK(main_window.Done());
    dialogs::SetPresenter(&presenter_);
    CHECK_EQ(code, 0);
    CHECK(imported);
    CHECK(script.Done());
    // The new company is on the list for the next start.
    QFile list(startup_ + QStringLiteral("/USERDRV.INI"));
    CHECK(list.open(QIODevice::ReadOnly));
    CHECK(list.readAll().startsWith(QByteArray::fromStdString(Cp("บริษัท ทดสอบ") + ";")));

    // ARFILE01 holds the three customers, in code order under key 1, with both keys.
    QDir::setCurrent(company_dir);
    CHECK(isam::StartEngine(2, 500) > 0);  // the buffers granted
    CHECK(isam::StatusOk());
    isam::FileBlock* fb = nullptr;
    isam::OpenDataFile(fb, "ARFILE01", false);
    CHECK(isam::StatusOk());
    if (fb != nullptr) {
      CHECK_EQ(isam::RecordsUsed(fb), 3);
      CHECK_EQ(isam::IndexKeyCount(fb, 1), 3);
      CHECK_EQ(isam::IndexKeyCount(fb, 2), 3);
      int32_t n = 0;
      std::string key;
      isam::FirstKey(fb, 1, n, key);
      for (int i = 1; i <= 3; ++i) {
        CHECK(isam::StatusOk());
        datafiles::CustomerRecord record;
        isam::ReadRecord(fb, n, record.data());
        CHECK_EQ(record.Code(), "C" + std::to_string(100 + i));
        CHECK_EQ(record.Name(), Cp("บริษัท ทดสอบ ") + std::to_string(i));
        isam::NextKey(fb, 1, n, key);
      }
      CHECK_EQ(isam::StatusCode(), 10250);
      isam::CloseDataFile(fb);
    }
    isam::StopEngine();
    QDir::setCurrent(startup_);
  }
};

int RunProgramTests(int argc, char** argv) {
  ProgramTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "gui_program_test.moc"
