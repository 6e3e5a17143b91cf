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
#include "gui/win32/company_edit_window.h"
#include "gui/win32/main_window.h"
#include "gui/win32/message_windows.h"
#include "gui/win32/open_company_window.h"
#include "gui/win32/program.h"
#include "gui/win32/win32_test_support.h"
#include "isam/isam.h"
#include "platform/env.h"

namespace gui::win32 {
namespace {

using namespace gui::win32::test;

void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(f);
}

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

// The import file: the three titles the header check needs, `rows` customers C101, C102, ...
std::string ImportCsv(int rows) {
  std::string titles[20];
  titles[0] = company::Thai("รหัสลูกค้า");
  titles[1] = company::Thai("ชื่อลูกหนี้/ลูกค้า");
  titles[15] = company::Thai("วางบิล 1");
  std::string text;
  for (int c = 0; c < 20; ++c) text += (c ? "," : "") + titles[c];
  text += "\r\n";
  for (int r = 1; r <= rows; ++r) {
    for (int c = 0; c < 20; ++c) {
      if (c) text += ",";
      if (c == 0) text += "C" + std::to_string(100 + r);
      if (c == 1) text += company::Thai("บริษัท ทดสอบ ") + std::to_string(r);
    }
    text += "\r\n";
  }
  return text;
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
  WriteBytes(csv, ImportCsv(3));
  ::SetCurrentDirectoryA(start.c_str());
  config::ResetSettings();

  const std::wstring company_name = L"บริษัท ทดสอบ";
  ModalScript script;
  // The first start finds no company list: the editor opens on a new entry.
  script.Expect<CompanyEditWindow>([&](CompanyEditWindow& form) {
    HWND hwnd = form.hwnd();
    EXPECT_EQ(WindowText(hwnd), L"Edit Company");
    Screenshot(hwnd, "first_start_editor");
    TypeText(::GetDlgItem(hwnd, CompanyEditWindow::kIdName), company_name);
    HWND directory = ::GetDlgItem(hwnd, CompanyEditWindow::kIdDirectory);
    ::SetFocus(directory);
    ClearEdit(directory);
    TypeText(directory, PathToWide(company_dir));
    PressKey(VK_F10);
  });
  script.Expect<OpenCompanyWindow>([&](OpenCompanyWindow& form) {
    HWND grid = ::GetDlgItem(form.hwnd(), OpenCompanyWindow::kIdGrid);
    wchar_t text[256] = {};
    ListView_GetItemText(grid, 0, 0, text, 256);
    EXPECT_EQ(std::wstring(text), company_name);
    Click(::GetDlgItem(form.hwnd(), OpenCompanyWindow::kIdSelect));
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
    script.Expect<MessageWindow>([&](MessageWindow& message) {
      EXPECT_EQ(WindowText(message.hwnd()), L"Information");
      EXPECT_EQ(WindowText(::GetDlgItem(message.hwnd(), kIdText)), L"การทำงานเสร็จเรียบร้อยแล้ว");
      Screenshot(message.hwnd(), "completion");
      completed = true;
      PressKey(VK_RETURN);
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
