// Each Win32 window created over its real model or controller, driven with the keys and
// clicks a user would give it; checked through the controls' texts, places and states.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/import_run.h"
#include "app/main_window.h"
#include "company/company_editor.h"
#include "company/company_texts.h"
#include "company/open_company_dialog.h"
#include "config/environment.h"
#include "config/settings.h"
#include "dialogs/dialogs.h"
#include "gui/win32/company_editor.h"
#include "gui/win32/main_window.h"
#include "gui/win32/message_windows.h"
#include "gui/win32/open_company_dialog.h"
#include "gui/win32/win32_presenter.h"
#include "gui/win32/win32_test_support.h"

namespace gui::win32 {
namespace {

using namespace gui::win32::test;

// A message, a question with either default, and the recovery question, each answered with
// Enter or Esc: the texts shown, the default button, and the answer.
TEST(Win32MessageWindows, ShowTheModelAndAnswerWithTheDefaultOrNo) {
  const std::string thai = company::Thai("การทำงานเสร็จเรียบร้อยแล้ว");
  dialogs::RecoveryModel recovery;
  recovery.caption = "Attention!";
  recovery.explanation = company::Thai("พบแฟ้มที่ค้างจากการซ่อมแฟ้มครั้งก่อน ") +
                         "The file was left behind when a repair of the data files stopped before its end; "
                         "putting it back restores the state before that repair.";
  recovery.file_label = "File:";
  recovery.file_name = "ARFILE01.SAV";
  recovery.leftover_label = "Left-over size:";
  recovery.leftover_size = "100,000 byte(s)";
  recovery.normal_label = "Normal size:";
  recovery.normal_size = "50,000 byte(s)";
  recovery.question = "Put the left-over file back?";
  recovery.yes_button = "&Yes";
  recovery.no_button = "&No";

  enum class Kind { kMessage, kQuestionYes, kQuestionNo, kRecovery };
  const struct {
    Kind kind;
    UINT key;
    bool answer;
    int default_id;
    const char* screenshot;
  } cases[] = {
      {Kind::kMessage, VK_RETURN, true, kIdYes, "message_information"},
      {Kind::kQuestionYes, VK_RETURN, true, kIdYes, "question_default_yes"},
      {Kind::kQuestionYes, VK_ESCAPE, false, kIdYes, nullptr},
      {Kind::kQuestionNo, VK_RETURN, false, kIdNo, "question_default_no"},
      {Kind::kRecovery, VK_RETURN, true, kIdYes, "recovery"},
      {Kind::kRecovery, VK_ESCAPE, false, kIdYes, nullptr},
  };
  Win32Presenter presenter;
  // At 96 dpi and scaled to 144 dpi.
  for (int dpi : {96, 144}) {
  OverrideDpiForTesting(dpi);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi, case " +
                 std::to_string(static_cast<int>(c.kind) * 100 + static_cast<int>(c.key)));
    bool shown = false;
    SetModalHook([&](Window& w) {
      shown = true;
      HWND hwnd = w.hwnd();
      EXPECT_TRUE(::IsWindowVisible(hwnd));
      EXPECT_EQ(DefaultButtonId(hwnd), c.default_id);
      EXPECT_EQ(::GetFocus(), ::GetDlgItem(hwnd, c.default_id));
      const RECT text = PlaceOf(::GetDlgItem(hwnd, kIdText));
      const RECT yes = PlaceOf(::GetDlgItem(hwnd, kIdYes));
      // The text ends above the buttons and inside the window.
      EXPECT_LT(text.bottom, yes.top);
      EXPECT_LE(text.right, ClientSize(hwnd).cx);
      if (c.kind == Kind::kMessage) {
        EXPECT_EQ(WindowText(hwnd), L"Information");
        EXPECT_EQ(WindowText(::GetDlgItem(hwnd, kIdText)), TextToWide(thai));
        EXPECT_EQ(text.left, Scale(60));
        EXPECT_EQ(WindowText(::GetDlgItem(hwnd, kIdYes)), L"OK");
        EXPECT_GE(ClientSize(hwnd).cx, Scale(MessageWindow::kMinimumWidth));
      } else if (c.kind == Kind::kRecovery) {
        EXPECT_EQ(WindowText(hwnd), L"Attention!");
        EXPECT_EQ(ClientSize(hwnd).cx, Scale(RecoveryWindow::kWidth));
        EXPECT_EQ(ClientSize(hwnd).cy, Scale(RecoveryWindow::kHeight));
        EXPECT_EQ(text.left, Scale(32));
      } else {
        EXPECT_EQ(WindowText(hwnd), L"Confirm");
        EXPECT_EQ(text.left, Scale(64));
        EXPECT_EQ(WindowText(::GetDlgItem(hwnd, kIdNo)), L"&No");
      }
      if (c.screenshot != nullptr && dpi == 96) Screenshot(hwnd, c.screenshot);
      PressKey(c.key);
    });
    bool answer = false;
    switch (c.kind) {
      case Kind::kMessage:
        dialogs::SetPresenter(&presenter);
        dialogs::ShowInformation(thai);
        dialogs::SetPresenter(nullptr);
        answer = true;
        break;
      case Kind::kQuestionYes:
      case Kind::kQuestionNo: {
        dialogs::SetPresenter(&presenter);
        answer = dialogs::AskForYesNo(c.kind == Kind::kQuestionYes ? dialogs::DefaultButton::kYes
                                                                    : dialogs::DefaultButton::kNo,
                                      "Go on");
        dialogs::SetPresenter(nullptr);
        break;
      }
      case Kind::kRecovery:
        answer = presenter.AskRecovery(recovery);
        break;
    }
    SetModalHook(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(answer, c.answer);
  }
  }
  OverrideDpiForTesting(0);
}

// A long line widens the message window instead of being cut.
TEST(Win32MessageWindows, LongTextWidensTheWindow) {
  dialogs::MessageModel model;
  model.caption = "Error";
  model.text = std::string(150, 'W');
  model.icon = dialogs::Icon::kError;
  model.ok_button = "OK";
  MessageWindow window(model, nullptr);
  const RECT text = PlaceOf(::GetDlgItem(window.hwnd(), kIdText));
  EXPECT_EQ(text.right - text.left - 2, TextWidth(FormFont(), TextToWide(model.text)));
  EXPECT_GE(ClientSize(window.hwnd()).cx, text.right);
  EXPECT_GT(ClientSize(window.hwnd()).cx, Scale(MessageWindow::kDesignWidth));
}

// The wait window: on top, without caption or activation, painted at once; its line changes
// while it is shown; HideWait removes it.
TEST(Win32WaitWindow, ShowsChangesAndHides) {
  Win32Presenter presenter;
  HWND before = ::GetForegroundWindow();
  presenter.ShowWait({"Please Wait...", company::Thai("รอสักครู่..."), ""});
  ASSERT_NE(presenter.wait(), nullptr);
  HWND hwnd = presenter.wait()->hwnd();
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  const LONG_PTR ex_style = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_BORDER);  // a border, no caption bar
  EXPECT_TRUE(ex_style & WS_EX_TOPMOST);
  EXPECT_TRUE(ex_style & WS_EX_NOACTIVATE);
  EXPECT_EQ(::GetForegroundWindow(), before);
  EXPECT_EQ(presenter.wait()->PanelText(), L"รอสักครู่...");
  Screenshot(hwnd, "wait");
  presenter.SetWaitText("12 / 40");
  EXPECT_EQ(presenter.wait()->PanelText(), L"12 / 40");
  presenter.HideWait();
  EXPECT_EQ(presenter.wait(), nullptr);
  EXPECT_FALSE(::IsWindow(hwnd));
}

// The wait window with the import's lines under its text: the designed size without lines,
// wider and taller for one line and taller again for two, always centred on the screen, every
// line inside the window; back to the design when the lines go.
TEST(Win32WaitWindow, GrowsForTheProgressLinesAndStaysCentred) {
  const std::string progress = app::ImportProgress::ProgressText(1200, 4000);
  const std::string lock_wait = app::ImportProgress::LockWaitText(7000000);
  const struct {
    std::string detail;
    int lines;
  } cases[] = {{"", 0}, {progress, 1}, {progress + "\n" + lock_wait, 2}, {"", 0}};
  for (int dpi : {96, 144}) {
    OverrideDpiForTesting(dpi);
    Win32Presenter presenter;
    presenter.ShowWait({"Please Wait...", company::Thai("รอสักครู่..."), ""});
    ASSERT_NE(presenter.wait(), nullptr);
    HWND hwnd = presenter.wait()->hwnd();
    const SIZE design = ClientSize(hwnd);
    EXPECT_EQ(design.cx, Scale(WaitWindow::kWidth - 2));
    EXPECT_EQ(design.cy, Scale(WaitWindow::kHeight - 2));
    int previous_height = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(dpi) + " dpi, " + std::to_string(c.lines) + " lines");
      dialogs::WaitModel model{"Please Wait...", company::Thai("รอสักครู่..."), c.detail};
      presenter.UpdateWait(model);
      EXPECT_TRUE(::IsWindowVisible(hwnd));
      EXPECT_EQ(presenter.wait()->PanelText(), L"รอสักครู่...");
      EXPECT_EQ(presenter.wait()->DetailText(), TextToWide(c.detail));
      const SIZE client = ClientSize(hwnd);
      HWND detail = ::GetDlgItem(hwnd, WaitWindow::kIdDetail);
      if (c.lines == 0) {
        EXPECT_EQ(client.cx, design.cx);
        EXPECT_EQ(client.cy, design.cy);
        EXPECT_FALSE(::IsWindowVisible(detail));
      } else {
        const RECT lines = PlaceOf(detail);
        const RECT band = PlaceOf(::GetDlgItem(hwnd, WaitWindow::kIdPanel));
        EXPECT_TRUE(::IsWindowVisible(detail));
        EXPECT_GE(client.cx, design.cx);
        EXPECT_GT(client.cy, previous_height);
        // Under the waiting text's band, wide and tall enough for its lines, inside the window.
        EXPECT_GE(lines.top, band.bottom);
        EXPECT_LE(lines.bottom, client.cy);
        EXPECT_LE(lines.right, client.cx);
        EXPECT_GE(lines.right - lines.left,
                  TextWidth(FormFont(13), TextToWide(lock_wait)) * (c.lines - 1));
        EXPECT_GE(lines.right - lines.left, TextWidth(FormFont(13), TextToWide(progress)));
        EXPECT_GE(lines.bottom - lines.top, c.lines * TextExtent(FormFont(13), L"ก").cy);
        EXPECT_EQ(band.right - band.left, client.cx);
      }
      previous_height = client.cy;
      // Centred: the middle of the window is the middle of the screen across, and within the
      // few pixels the centring raises it from the middle down.
      RECT outer;
      ::GetWindowRect(hwnd, &outer);
      const int screen_x = ::GetSystemMetrics(SM_CXSCREEN);
      const int screen_y = ::GetSystemMetrics(SM_CYSCREEN);
      EXPECT_LE(std::abs(outer.left + outer.right - screen_x), 2);
      EXPECT_LE(std::abs(outer.top + outer.bottom + 2 * 5 - screen_y), 4);
      if (c.lines == 2 && dpi == 96) Screenshot(hwnd, "wait_progress");
    }
    presenter.HideWait();
  }
  OverrideDpiForTesting(0);
}

class Win32CompanyWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    scratch_ = WideToPath(temp) + "impcust-win32-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::CreateDirectoryA(scratch_.c_str(), nullptr);
    ::SetEnvironmentVariableA("APPDATA", (scratch_ + "\\appdata").c_str());
    ::SetEnvironmentVariableA("TEMP", scratch_.c_str());
    ::SetCurrentDirectoryA(scratch_.c_str());
    config::ResetSettings();
    ASSERT_TRUE(config::InitEnvironment());
    dialogs::SetPresenter(&presenter_);
  }
  void TearDown() override {
    SetModalHook(nullptr);
    dialogs::SetPresenter(nullptr);
  }
  std::string scratch_;
  Win32Presenter presenter_;
};

// The editor of a new entry: the directory follows the typed name, OK is enabled once there is
// a name, Esc cancels; its controls sit where the design puts them.
TEST_F(Win32CompanyWindows, EditorFollowsTheTypedNameAndEscCancels) {
  const std::string start = config::StartupDirectory();
  company::CompanyEditorModel model;
  model.SetName("");
  model.SetDirectory(start);
  model.FormShow();
  CompanyEditorWindow form(model, nullptr);
  HWND hwnd = form.hwnd();
  ASSERT_NE(hwnd, nullptr);
  HWND name = ::GetDlgItem(hwnd, CompanyEditorWindow::kIdName);
  HWND directory = ::GetDlgItem(hwnd, CompanyEditorWindow::kIdDirectory);
  HWND ok = ::GetDlgItem(hwnd, CompanyEditorWindow::kIdOk);
  bool ran = false;
  RunModal(form, nullptr, [&] {
    if (ran) return model.result() != company::ModalResult::kNone;
    ran = true;
    EXPECT_EQ(WindowText(hwnd), L"Edit Company");
    EXPECT_EQ(ClientSize(hwnd).cx, Scale(CompanyEditorWindow::kWidth));
    EXPECT_EQ(ClientSize(hwnd).cy, Scale(CompanyEditorWindow::kHeight));
    EXPECT_EQ(PlaceOf(ok).left, Scale(158));
    EXPECT_EQ(PlaceOf(ok).top, Scale(106));
    EXPECT_EQ(DefaultButtonId(hwnd), CompanyEditorWindow::kIdOk);
    EXPECT_EQ(::SendMessageW(name, EM_GETLIMITTEXT, 0, 0), 50);
    // The labels end before the fields start.
    EXPECT_LT(PlaceOf(::GetDlgItem(hwnd, CompanyEditorWindow::kIdDirectoryLabel)).right,
              PlaceOf(directory).left);
    EXPECT_FALSE(::IsWindowEnabled(ok));
    EXPECT_FALSE(::IsWindowEnabled(directory));
    EXPECT_EQ(::GetFocus(), name);
    TypeText(name, L"A/B:Cก");
    EXPECT_EQ(model.name(), "A/B:C" + company::Thai("ก"));
    EXPECT_EQ(WindowText(directory), PathToWide(start) + L"\\ABCก");
    EXPECT_TRUE(::IsWindowEnabled(ok));
    EXPECT_TRUE(::IsWindowEnabled(directory));
    Screenshot(hwnd, "company_editor");
    // By hand in the directory, then back in the name: the directory no longer follows.
    ::SetFocus(directory);
    ::SendMessageW(directory, EM_SETSEL, 0x7fff, 0x7fff);
    TypeText(directory, L"X");
    ::SetFocus(name);
    TypeText(name, L"Z");
    EXPECT_EQ(WindowText(directory), PathToWide(start) + L"\\ABCกX");
    PressKey(VK_ESCAPE);
    return model.result() != company::ModalResult::kNone;
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(model.result(), company::ModalResult::kCancel);
}

// The report-template window: the options switch the folder field, F10 confirms.
TEST_F(Win32CompanyWindows, ReportTemplateOptionsAndF10) {
  company::ReportTemplateDialogModel model;
  model.Fill("", scratch_ + "\\_DEFAULT");
  model.FormShow();
  ReportTemplateDialogWindow form(model, nullptr);
  HWND hwnd = form.hwnd();
  HWND folder = ::GetDlgItem(hwnd, ReportTemplateDialogWindow::kIdFolder);
  bool ran = false;
  RunModal(form, nullptr, [&] {
    if (ran) return model.result() != company::ModalResult::kNone;
    ran = true;
    EXPECT_EQ(WindowText(hwnd), L"Report Template");
    EXPECT_EQ(ClientSize(hwnd).cx, Scale(ReportTemplateDialogWindow::kWidth));
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, ReportTemplateDialogWindow::kIdDefault), BST_CHECKED);
    EXPECT_FALSE(::IsWindowEnabled(folder));
    EXPECT_LT(PlaceOf(::GetDlgItem(hwnd, ReportTemplateDialogWindow::kIdCustom)).right,
              PlaceOf(folder).left);
    Click(::GetDlgItem(hwnd, ReportTemplateDialogWindow::kIdCustom));
    EXPECT_TRUE(model.custom_ticked());
    EXPECT_TRUE(::IsWindowEnabled(folder));
    Screenshot(hwnd, "report_template");
    Click(::GetDlgItem(hwnd, ReportTemplateDialogWindow::kIdDefault));
    EXPECT_FALSE(model.custom_ticked());
    PressKey(VK_F10);
    return model.result() != company::ModalResult::kNone;
  });
  EXPECT_EQ(model.result(), company::ModalResult::kOk);
}

// The company list: the slots in the grid, the popup menu's captions and states, F8 moving a
// company down, the remembered company bold, Esc leaving without a choice.
TEST_F(Win32CompanyWindows, OpenCompanyGridMenuKeysAndEsc) {
  const std::string list = company::Thai("บริษัท หนึ่ง") + ";" + scratch_ + "\\ONE\r\n" +
                           company::Thai("บริษัท สอง") + ";" + scratch_ + "\\TWO\r\n";
  ::CreateDirectoryA((scratch_ + "\\ONE").c_str(), nullptr);
  ::CreateDirectoryA((scratch_ + "\\TWO").c_str(), nullptr);
  HANDLE f = ::CreateFileA((scratch_ + "\\USERDRV.INI").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  ::WriteFile(f, list.data(), static_cast<DWORD>(list.size()), &written, nullptr);
  ::CloseHandle(f);

  Win32OpenCompanyView view;
  company::OpenCompanyDialogModel model(&view);
  model.SetAlwaysShow(true);
  bool ran = false;
  SetModalHook([&](Window& w) {
    ran = true;
    auto& form = dynamic_cast<OpenCompanyDialogWindow&>(w);
    HWND hwnd = form.hwnd();
    HWND grid = ::GetDlgItem(hwnd, OpenCompanyDialogWindow::kIdGrid);
    EXPECT_EQ(WindowText(hwnd), L"Select Directory");
    EXPECT_EQ(ClientSize(hwnd).cx, Scale(OpenCompanyDialogWindow::kWidth));
    EXPECT_EQ(ClientSize(hwnd).cy, Scale(OpenCompanyDialogWindow::kHeight));
    EXPECT_EQ(::GetFocus(), grid);
    EXPECT_EQ(ListView_GetItemCount(grid), company::kSlotCount);
    wchar_t text[256];
    ListView_GetItemText(grid, 0, 0, text, 256);
    EXPECT_STREQ(text, L"บริษัท หนึ่ง");
    ListView_GetItemText(grid, 1, 1, text, 256);
    EXPECT_EQ(std::wstring(text), PathToWide(scratch_) + L"\\TWO");
    EXPECT_EQ(ListView_GetColumnWidth(grid, 0), Scale(335));
    EXPECT_EQ(DefaultButtonId(hwnd), OpenCompanyDialogWindow::kIdSelect);
    // The menu as it opens on the first row.
    HMENU menu = form.BuildPopupMenu();
    const struct {
      int id;
      const wchar_t* caption;
      bool enabled;
    } items[] = {
        {OpenCompanyDialogWindow::kN9, L"เลือก\tEnter", true},
        {OpenCompanyDialogWindow::kN2, L"ลบ...\tDel", true},
        {OpenCompanyDialogWindow::kN1, L"เลื่อนขึ้น\tF7", true},
        {OpenCompanyDialogWindow::kN7, L"เลื่อนลง\tF8", true},
        {OpenCompanyDialogWindow::kReportTemplate1, L"Custom Report Template...\tF9", true},
    };
    for (const auto& item : items) {
      wchar_t caption[128] = {};
      ::GetMenuStringW(menu, static_cast<UINT>(item.id), caption, 128, MF_BYCOMMAND);
      EXPECT_STREQ(caption, item.caption);
      EXPECT_EQ((::GetMenuState(menu, static_cast<UINT>(item.id), MF_BYCOMMAND) & MF_GRAYED) == 0,
                item.enabled)
          << item.id;
    }
    ::DestroyMenu(menu);
    Screenshot(hwnd, "open_company");
    // F8 on the grid moves the first company down, the current row with it.
    PressKey(VK_F8, false, false, false, grid);
    ListView_GetItemText(grid, 1, 0, text, 256);
    EXPECT_STREQ(text, L"บริษัท หนึ่ง");
    EXPECT_EQ(model.grid().current_row, 2);
    EXPECT_EQ(ListView_GetNextItem(grid, -1, LVNI_SELECTED), 1);
    PressKey(VK_ESCAPE, false, false, false, grid);
  });
  EXPECT_FALSE(model.ChooseCompany());
  SetModalHook(nullptr);
  EXPECT_TRUE(ran);
  EXPECT_EQ(model.result(), company::ModalResult::kCancel);
}

class NoCompany : public app::CompanyChooser {
 public:
  bool ChooseCompany(std::string*) override { return false; }
};

// The main window at 96 and at 144 dpi: the design places scaled, no maximise box; Ctrl+Alt+F12
// toggles the fix marker, with Shift as well it does not.
TEST(Win32MainWindow, PlacesAtTwoDpisAndTheFixMarkerKey) {
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    OverrideDpiForTesting(dpi);
    MainWindow window;
    NoCompany chooser;
    app::TForm1 controller(&window, &chooser);
    window.Bind(&controller);
    HWND hwnd = window.hwnd();
    const auto at = [dpi](int v) { return ::MulDiv(v, dpi, 96); };
    EXPECT_EQ(ClientSize(hwnd).cx, at(459));
    EXPECT_EQ(ClientSize(hwnd).cy, at(118));
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    const RECT import = PlaceOf(::GetDlgItem(hwnd, MainWindow::kIdImport));
    EXPECT_EQ(import.left, at(141));
    EXPECT_EQ(import.top, at(65));
    EXPECT_EQ(import.right - import.left, at(85));
    EXPECT_EQ(PlaceOf(::GetDlgItem(hwnd, MainWindow::kIdExit)).left, at(233));
    EXPECT_EQ(PlaceOf(::GetDlgItem(hwnd, MainWindow::kIdPath)).left, at(8));
    EXPECT_EQ(PlaceOf(::GetDlgItem(hwnd, MainWindow::kIdEllipsis)).right, at(449));
    EXPECT_EQ(PlaceOf(::GetDlgItem(hwnd, MainWindow::kIdMarker)).right, at(453));
    // The marker stays above the path field; the warning and the version do not overlap.
    EXPECT_LE(PlaceOf(::GetDlgItem(hwnd, MainWindow::kIdMarker)).bottom,
              PlaceOf(::GetDlgItem(hwnd, MainWindow::kIdPath)).top);
    EXPECT_LT(PlaceOf(::GetDlgItem(hwnd, MainWindow::kIdWarning)).right,
              PlaceOf(::GetDlgItem(hwnd, MainWindow::kIdVersion)).left);
    EXPECT_LE(PlaceOf(::GetDlgItem(hwnd, MainWindow::kIdVersion)).right, at(459));
    EXPECT_EQ(DefaultButtonId(hwnd), MainWindow::kIdImport);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, MainWindow::kIdImport)));
    EXPECT_EQ(WindowText(::GetDlgItem(hwnd, MainWindow::kIdWarning)),
              L"*** WARNING: FOR TECHNICAL SUPPORT ONLY! ***");
    window.Show();
    HWND path = ::GetDlgItem(hwnd, MainWindow::kIdPath);
    EXPECT_EQ(::GetFocus(), path);
    Screenshot(hwnd, dpi == 96 ? "main_window" : "main_window_144dpi");
    HWND marker = ::GetDlgItem(hwnd, MainWindow::kIdMarker);
    const std::wstring before = WindowText(marker);
    const struct {
      bool shift;
      bool toggles;
    } keys[] = {{true, false}, {false, true}, {false, true}};
    std::wstring expected = before;
    for (const auto& k : keys) {
      PressKey(VK_F12, true, true, k.shift, path);
      if (k.toggles) expected = expected.empty() ? L"**INCLUDE FIX**" : L"";
      EXPECT_EQ(WindowText(marker), expected);
    }
    EXPECT_EQ(WindowText(marker), before);
    window.Bind(nullptr);
  }
  OverrideDpiForTesting(0);
}

class FixedCompany : public app::CompanyChooser {
 public:
  explicit FixedCompany(std::string dir) : dir_(std::move(dir)) {}
  bool ChooseCompany(std::string* dir) override {
    *dir = dir_;
    return true;
  }

 private:
  std::string dir_;
};

// The main window over a controller that has a company open, and CSV files in a folder of their
// own: good.csv passes the header check, short.csv has too few columns, missing.csv is not there.
class Win32MainWindowKeys : public Win32CompanyWindows {
 protected:
  void SetUp() override {
    Win32CompanyWindows::SetUp();
    company_ = scratch_ + "\\company";
    csv_folder_ = scratch_ + "\\csv";
    ::CreateDirectoryA(company_.c_str(), nullptr);
    ::CreateDirectoryA(csv_folder_.c_str(), nullptr);
    WriteBytes(company_ + "\\ARINFO.DAT", "");
    good_ = csv_folder_ + "\\good.csv";
    short_ = csv_folder_ + "\\short.csv";
    missing_ = csv_folder_ + "\\missing.csv";
    WriteBytes(good_, ImportCsv(2));
    WriteBytes(short_, "a,b,c\r\n1,2,3\r\n");
  }
  // Puts `path` into the path field as the user would: emptied, then typed.
  static void TypePath(HWND field, const std::string& path) {
    ::SetFocus(field);
    ClearEdit(field);
    TypeText(field, PathToWide(path));
  }
  // The window's control that has the focus, as the controller names it.
  app::FocusTarget Focused(HWND window) const {
    HWND focus = ::GetFocus();
    if (focus == ::GetDlgItem(window, MainWindow::kIdPath)) return app::FocusTarget::kPathEdit;
    if (focus == ::GetDlgItem(window, MainWindow::kIdImport))
      return app::FocusTarget::kImportButton;
    if (focus == ::GetDlgItem(window, MainWindow::kIdExit)) return app::FocusTarget::kExitButton;
    return app::FocusTarget::kNone;
  }
  std::string company_, csv_folder_, good_, short_, missing_;
};

// A typed path is loaded by Enter in the field or by leaving it for another control; until
// then, and after a file that cannot be opened or fails the header check, "Import" is disabled;
// a held Enter's repeats do nothing; Ctrl+Enter, F4 and Alt+Down in the field open the file
// dialog in the last CSV's folder without changing the current directory; Enter on "Exit"
// exits.
TEST_F(Win32MainWindowKeys, TypedPathEnterLeavingTheFieldAndTheDialogKeys) {
  MainWindow window;
  FixedCompany chooser(company_);
  app::TForm1 controller(&window, &chooser);
  window.Bind(&controller);
  ASSERT_TRUE(controller.FormCreate());
  window.Show();
  HWND hwnd = window.hwnd();
  HWND path = ::GetDlgItem(hwnd, MainWindow::kIdPath);
  HWND import = ::GetDlgItem(hwnd, MainWindow::kIdImport);
  HWND exit = ::GetDlgItem(hwnd, MainWindow::kIdExit);
  ModalScript script;
  const auto import_enabled = [&] {
    EXPECT_EQ(::IsWindowEnabled(import) != FALSE, controller.ImportEnabled());
    return controller.ImportEnabled();
  };

  // Typed: the controller has the text, "Import" waits; Enter in the field loads it.
  TypePath(path, good_);
  EXPECT_EQ(controller.PathText(), good_);
  EXPECT_FALSE(import_enabled());
  PressKey(VK_RETURN, false, false, false, path);
  EXPECT_EQ(controller.State(), app::MainState::kReadyToImport);
  EXPECT_TRUE(import_enabled());
  EXPECT_EQ(Focused(hwnd), controller.Focus());
  EXPECT_EQ(Focused(hwnd), app::FocusTarget::kImportButton);

  // A repeat of a held Enter on "Import" does not import.
  ::PostMessageW(import, WM_KEYDOWN, VK_RETURN, 1 | (LPARAM{1} << 30));
  PumpPending();
  EXPECT_EQ(controller.State(), app::MainState::kReadyToImport);
  EXPECT_FALSE(window.Closed());

  // A file that cannot be opened, loaded by leaving the field for "Exit": the reader's error,
  // then "Import" disabled; Enter then imports nothing.
  TypePath(path, missing_);
  EXPECT_FALSE(import_enabled());
  script.Expect<MessageWindow>([&](MessageWindow& message) {
    EXPECT_EQ(WindowText(message.hwnd()), L"Error");
    PressKey(VK_RETURN);
  });
  ::SetFocus(exit);
  PumpPending();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(controller.LastLoadError().empty(), false);
  EXPECT_FALSE(import_enabled());
  PressKey(VK_RETURN, false, false, false, path);
  EXPECT_EQ(controller.State(), app::MainState::kReadyNoFile);
  EXPECT_FALSE(window.Closed());

  // A file that fails the header check: two lines (the message and the check that failed), the
  // path emptied, "Import" disabled.
  TypePath(path, short_);
  script.Expect<MessageWindow>([&](MessageWindow& message) {
    HWND label = ::GetDlgItem(message.hwnd(), kIdText);
    const std::wstring text = WindowText(label);
    EXPECT_EQ(text.rfind(L"Can not load file.\n", 0), 0u) << WideToText(text);
    EXPECT_GE(PlaceOf(label).bottom - PlaceOf(label).top, 2 * TextExtent(FormFont(), L"C").cy);
    EXPECT_LT(PlaceOf(label).bottom, PlaceOf(::GetDlgItem(message.hwnd(), kIdYes)).top);
    EXPECT_LE(PlaceOf(label).right, ClientSize(message.hwnd()).cx);
    Screenshot(message.hwnd(), "header_error");
    PressKey(VK_RETURN);
  });
  PressKey(VK_RETURN, false, false, false, path);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(WindowText(path), L"");
  EXPECT_FALSE(import_enabled());
  EXPECT_EQ(Focused(hwnd), controller.Focus());

  // The dialog keys in the path field; the same keys elsewhere open nothing.
  EXPECT_FALSE(controller.LastCsvFolder().empty());
  wchar_t cwd_before[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, cwd_before);
  std::wstring opened_in;
  int dialogs_seen = 0;
  MainWindow::SetOpenDialogDriver([&](HWND dialog) {
    ++dialogs_seen;
    wchar_t folder[MAX_PATH] = {};
    ::SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    opened_in = folder;
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  const struct {
    UINT key;
    bool ctrl, alt;
    bool in_path;
    bool opens;
  } keys[] = {
      {VK_RETURN, true, false, true, true}, {VK_F4, false, false, true, true},
      {VK_DOWN, false, true, true, true},   {VK_F4, false, false, false, false},
      {VK_DOWN, true, true, true, false},   {VK_F4, true, false, true, false},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(std::to_string(k.key) + (k.ctrl ? " ctrl" : "") + (k.alt ? " alt" : "") +
                 (k.in_path ? " in the path field" : " on Exit"));
    const int before = dialogs_seen;
    opened_in.clear();
    PressKey(k.key, k.ctrl, k.alt, false, k.in_path ? path : exit);
    EXPECT_EQ(dialogs_seen, before + (k.opens ? 1 : 0));
    if (k.opens) {
      EXPECT_EQ(::lstrcmpiW(opened_in.c_str(), PathToWide(csv_folder_).c_str()), 0)
          << WideToText(opened_in);
    }
    wchar_t cwd_after[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, cwd_after);
    EXPECT_STREQ(cwd_before, cwd_after);
    EXPECT_FALSE(window.Closed());
  }
  MainWindow::SetOpenDialogDriver(nullptr);
  EXPECT_EQ(script.Failures(), "");

  // Enter on "Exit" exits.
  ::SetFocus(exit);
  PumpPending();
  PressKey(VK_RETURN, false, false, false, exit);
  EXPECT_TRUE(window.Closed());
  EXPECT_EQ(controller.State(), app::MainState::kEnded);
  window.Bind(nullptr);
}

// A click on "Exit" that takes the focus from a typed path exits: the path is not loaded under
// the pressed button (which would show its error and lose the click).
TEST_F(Win32MainWindowKeys, ClickOnExitAfterTypingExits) {
  MainWindow window;
  FixedCompany chooser(company_);
  app::TForm1 controller(&window, &chooser);
  window.Bind(&controller);
  ASSERT_TRUE(controller.FormCreate());
  window.Show();
  HWND exit = ::GetDlgItem(window.hwnd(), MainWindow::kIdExit);
  ModalScript script;  // no window expected
  TypePath(::GetDlgItem(window.hwnd(), MainWindow::kIdPath), missing_);
  // The button pressed: it takes the focus; the release clicks it.
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_LBUTTON] = 0x80;
  ::SetKeyboardState(keys);
  ::SetFocus(exit);
  PumpPending();
  keys[VK_LBUTTON] = 0;
  ::SetKeyboardState(keys);
  EXPECT_EQ(::GetFocus(), exit);
  EXPECT_TRUE(controller.LastLoadError().empty());
  Click(exit);
  EXPECT_TRUE(window.Closed());
  EXPECT_EQ(controller.State(), app::MainState::kEnded);
  EXPECT_EQ(script.Failures(), "");
  window.Bind(nullptr);
}

}  // namespace
}  // namespace gui::win32
