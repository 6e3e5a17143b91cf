// The company windows and the main window over their real models, and a whole run of the
// program as a user would make it, on the offscreen platform.
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include "app/company_chooser.h"
#include "app/main_window.h"
#include "company/company_texts.h"
#include "company/open_company_dialog.h"
#include "config/environment.h"
#include "config/settings.h"
#include "datafiles/customer_record.h"
#include "datafiles/side_files.h"
#include "dialogs/dialogs.h"
#include "gui/company_edit.h"
#include "gui/folder_picker.h"
#include "gui/gui_test_support.h"
#include "gui/main_window.h"
#include "gui/open_company.h"
#include "gui/program.h"
#include "gui/qt_presenter.h"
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
    CHECK_EQ(dir->text(), ToDisplay(start + "\\ABC"));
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
    CHECK_EQ(dir->text(), ToDisplay(start + "\\ABC" + Cp("ก") + "X"));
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
      CHECK_EQ(dir->text(), ToDisplay(start + "\\DATAFILE"));
      CHECK_EQ(Child<QLineEdit>(d, "Edit1")->text(), QString());
      TypeText(Child<QLineEdit>(d, "Edit1"), U("บริษัท ก"));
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
    TForm1 window;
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
    TForm1 window;
    app::FixedCompanyChooser chooser(company_dir.toStdString());
    app::TForm1 controller(&window, &chooser);
    window.Bind(&controller);
    CHECK(controller.FormCreate());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int closed = 0;
    connect(&window, &TForm1::Closed, this, [&closed] { ++closed; });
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
    TForm1 window;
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
      TForm1::SetOpenDialogHook([&dialogs_run, path](QFileDialog& dialog) {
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
    TForm1::SetOpenDialogHook(nullptr);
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
      auto* window = qobject_cast<TForm1*>(shown);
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
