// The whole Win32 program as a user runs it the first time: no company list yet, the company
// made in the editor and chosen, a CSV picked in the system's file-open dialog, Import, the
// completion message; ARFILE01 then holds every row with both keys.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <string>

#include "company/company_texts.h"
#include "config/environment.h"
#include "config/settings.h"
#include "datafiles/customer_record.h"
#include "datafiles/side_files.h"
#include "dialogs/dialogs.h"
#include "gui/win32/company_editor.h"
#include "gui/win32/main_window.h"
#include "gui/win32/message_windows.h"
#include "gui/win32/open_company_dialog.h"
#include "gui/win32/program.h"
#include "gui/win32/win32_test_support.h"
#include "isam/isam.h"
#include "platform/env.h"

namespace gui::win32 {
namespace {

using namespace gui::win32::test;

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(f, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  ::CloseHandle(f);
  return bytes;
}

// Copies the files (not the folders) of `from` into `to`.
void CopyFlatFolder(const std::string& from, const std::string& to) {
  ::CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((from + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      EXPECT_TRUE(::CopyFileA((from + "\\" + found.cFileName).c_str(),
                              (to + "\\" + found.cFileName).c_str(), FALSE))
          << found.cFileName;
    }
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
}

TEST(Win32Program, FirstStartEditorSelectFileDialogImportCompletion) {
  // IMPCUST_GUI_RUN_DIR keeps the run's folders where a later step compares them with the
  // sets another import writes from the same file; otherwise a fresh temporary folder.
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  char kept[MAX_PATH] = {};
  const std::string scratch =
      ::GetEnvironmentVariableA("IMPCUST_GUI_RUN_DIR", kept, MAX_PATH) > 0
          ? std::string(kept)
          : WideToPath(temp) + "impcust-win32-run-" + std::to_string(::GetCurrentProcessId()) +
                "-" + std::to_string(::GetTickCount64());
  const std::string start = scratch + "\\start";
  const std::string company_dir = scratch + "\\FULL";
  const std::string csv = scratch + "\\customers.csv";
  ::CreateDirectoryA(scratch.c_str(), nullptr);
  ::CreateDirectoryA(start.c_str(), nullptr);
  ::CreateDirectoryA(company_dir.c_str(), nullptr);
  ::SetEnvironmentVariableA("APPDATA", (scratch + "\\appdata").c_str());
  ::SetEnvironmentVariableA("TEMP", scratch.c_str());
  // A company directory with its ARINFO.DAT.
  ::SetCurrentDirectoryA(company_dir.c_str());
  datafiles::SideFiles side;
  datafiles::WriteArInfo(platform::Env::Default(), side);
  // The company as it was before the run (the close writes ARINFO.DAT back).
  ::CopyFileA((company_dir + "\\ARINFO.DAT").c_str(), (scratch + "\\ARINFO.DAT.before").c_str(),
              FALSE);
  // Three customers and a row without a code, which the import skips and offers to save.
  WriteBytes(csv, ImportCsv(3, 1));
  const std::string not_added = scratch + "\\customers-not-added.csv";
  ::DeleteFileA(not_added.c_str());
  ::SetCurrentDirectoryA(start.c_str());
  config::ResetSettings();

  const std::wstring company_name = L"บริษัท ทดสอบ";
  ModalScript script;
  // The first start finds no company list: the editor opens on a new entry.
  script.Expect<CompanyEditorWindow>([&](CompanyEditorWindow& form) {
    HWND hwnd = form.hwnd();
    EXPECT_EQ(WindowText(hwnd), L"Edit Company");
    Screenshot(hwnd, "first_start_editor");
    TypeText(::GetDlgItem(hwnd, CompanyEditorWindow::kIdName), company_name);
    HWND directory = ::GetDlgItem(hwnd, CompanyEditorWindow::kIdDirectory);
    ::SetFocus(directory);
    ClearEdit(directory);
    TypeText(directory, PathToWide(company_dir));
    PressKey(VK_F10);
  });
  script.Expect<OpenCompanyDialogWindow>([&](OpenCompanyDialogWindow& form) {
    HWND grid = ::GetDlgItem(form.hwnd(), OpenCompanyDialogWindow::kIdGrid);
    wchar_t text[256] = {};
    ListView_GetItemText(grid, 0, 0, text, 256);
    EXPECT_EQ(std::wstring(text), company_name);
    Click(::GetDlgItem(form.hwnd(), OpenCompanyDialogWindow::kIdSelect));
  });
  bool main_shown = false;
  bool completed = false;
  SetMainWindowHook([&](MainWindow& window) {
    main_shown = true;
    HWND hwnd = window.hwnd();
    EXPECT_EQ(WindowText(hwnd), PathToWide(company_dir));
    // The file-open dialog as a user answers it: the path typed into its file name field, OK.
    bool dialog_seen = false;
    MainWindow::SetOpenDialogDriver([&](HWND dialog) {
      dialog_seen = true;
      ::SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13,
                     reinterpret_cast<LPARAM>(PathToWide(csv).c_str()));
      ::SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1,
                     reinterpret_cast<LPARAM>(PathToWide(csv).c_str()));
      ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    wchar_t before[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, before);
    Click(::GetDlgItem(hwnd, MainWindow::kIdEllipsis));
    MainWindow::SetOpenDialogDriver(nullptr);
    wchar_t after[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, after);
    EXPECT_TRUE(dialog_seen);
    EXPECT_STREQ(before, after);  // the dialog left the current directory alone
    EXPECT_EQ(WindowText(::GetDlgItem(hwnd, MainWindow::kIdPath)), PathToWide(csv));
    HWND import = ::GetDlgItem(hwnd, MainWindow::kIdImport);
    EXPECT_TRUE(::IsWindowEnabled(import));
    EXPECT_EQ(::GetFocus(), import);
    Screenshot(hwnd, "main_window_ready");
    // The completion message counts the outcomes, one line each; the window fits every line.
    script.Expect<MessageWindow>([&](MessageWindow& message) {
      HWND box = message.hwnd();
      EXPECT_EQ(WindowText(box), L"Information");
      HWND label = ::GetDlgItem(box, kIdText);
      EXPECT_EQ(WindowText(label),
                L"การทำงานเสร็จเรียบร้อยแล้ว\n"
                L"เพิ่มแล้ว: 3 แถว\n"
                L"มีอยู่แล้ว: 0 แถว\n"
                L"ข้าม (ไม่มีรหัสลูกค้า): 1 แถว\n"
                L"ข้าม (รหัสลูกค้ายาวเกิน 10 ตัวอักษร): 0 แถว\n"
                L"ถูกปฏิเสธ: 0 แถว");
      const RECT text = PlaceOf(label);
      const int line_height = TextExtent(FormFont(), L"ก").cy;
      EXPECT_GE(text.bottom - text.top, 6 * line_height);
      EXPECT_GE(text.right - text.left,
                TextWidth(FormFont(), L"ข้าม (รหัสลูกค้ายาวเกิน 10 ตัวอักษร): 0 แถว"));
      EXPECT_LT(text.bottom, PlaceOf(::GetDlgItem(box, kIdYes)).top);
      EXPECT_LE(text.right, ClientSize(box).cx);
      Screenshot(box, "completion");
      completed = true;
      PressKey(VK_RETURN);
    });
    // Then the question whether to save the row not added, beside the CSV: Yes.
    script.Expect<QuestionWindow>([&](QuestionWindow& question) {
      const std::wstring text = WindowText(::GetDlgItem(question.hwnd(), kIdText));
      EXPECT_EQ(text.rfind(L"ต้องการบันทึกแถวที่ไม่ได้เพิ่ม 1 แถว", 0), 0u) << WideToText(text);
      EXPECT_NE(text.find(L"customers-not-added.csv"), std::wstring::npos);
      EXPECT_LE(PlaceOf(::GetDlgItem(question.hwnd(), kIdText)).right,
                ClientSize(question.hwnd()).cx);
      Screenshot(question.hwnd(), "save_not_added");
      Click(::GetDlgItem(question.hwnd(), kIdYes));
    });
    // Import has the focus and is the default button: Enter starts it.
    PressKey(VK_RETURN, false, false, false, import);
    if (!window.Closed()) {
      ADD_FAILURE() << "the main window stayed open after the import";
      ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    }
  });
  const int code = RunProgram();
  SetMainWindowHook(nullptr);
  dialogs::SetPresenter(nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(main_shown);
  EXPECT_TRUE(completed);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(script.Failures(), "");
  // The row not added, in the file beside the CSV, with its reason column.
  const std::string saved = ReadBytes(not_added);
  EXPECT_NE(saved.find(company::Thai("บริษัท ทดสอบ 4")), std::string::npos) << saved;
  EXPECT_NE(saved.find("reason"), std::string::npos) << saved;
  // The new company is on the list for the next start.
  EXPECT_EQ(ReadBytes(start + "\\USERDRV.INI").rfind(company::Thai("บริษัท ทดสอบ") + ";", 0), 0u);

  // The company as the program left it, before the checks below open ARFILE01 again (which
  // takes a user slot in its coordination file).
  CopyFlatFolder(company_dir, company_dir + ".after-run");

  // ARFILE01 holds the three customers, in code order under key 1, with both keys.
  ::SetCurrentDirectoryA(company_dir.c_str());
  EXPECT_GT(isam::StartEngine(2, 500), 0);
  isam::FileBlock* fb = nullptr;
  isam::OpenDataFile(fb, "ARFILE01", false);
  ASSERT_TRUE(isam::StatusOk());
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(isam::RecordsUsed(fb), 3);
  EXPECT_EQ(isam::IndexKeyCount(fb, 1), 3);
  EXPECT_EQ(isam::IndexKeyCount(fb, 2), 3);
  int32_t n = 0;
  std::string key;
  isam::FirstKey(fb, 1, n, key);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(isam::StatusOk());
    datafiles::CustomerRecord record;
    isam::ReadRecord(fb, n, record.data());
    EXPECT_EQ(record.Code(), "C" + std::to_string(100 + i));
    EXPECT_EQ(record.Name(), company::Thai("บริษัท ทดสอบ ") + std::to_string(i));
    isam::NextKey(fb, 1, n, key);
  }
  EXPECT_EQ(isam::StatusCode(), 10250);
  isam::CloseDataFile(fb);
  isam::StopEngine();
  ::SetCurrentDirectoryA(start.c_str());
}

}  // namespace
}  // namespace gui::win32
