/*
 * Helpers for the Win32 UI tests: a CSV builder for import input, a raw file writer, an optional
 * BMP screenshot, and ModalScript. ModalScript answers each modal window the program opens with
 * the next queued step. The test main initialises windowing before gtest runs, so the common
 * controls and COM are ready for every test.
 */
#include "gui/win32/win32_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "company/company_texts.h"
#include "gui/win32/program.h"

namespace gui::win32::test {

std::string ImportCsv(int rows, int empty_codes) {
  // Twenty columns, of which only 0, 1 and 15 have titles; the others stay empty.
  std::string titles[20];
  titles[0] = company::Thai("รหัสลูกค้า");
  titles[1] = company::Thai("ชื่อลูกหนี้/ลูกค้า");
  titles[15] = company::Thai("วางบิล 1");
  std::string text;
  for (int c = 0; c < 20; ++c) text += (c ? "," : "") + titles[c];
  text += "\r\n";
  // Rows 1..rows get codes C101, C102, and so on; the empty_codes rows after them have an empty
  // code. E.g. ImportCsv(3, 1) gives C101 to C103 and a fourth, code-less row named with 4.
  for (int r = 1; r <= rows + empty_codes; ++r) {
    for (int c = 0; c < 20; ++c) {
      if (c) text += ",";
      if (c == 0 && r <= rows) text += "C" + std::to_string(100 + r);
      if (c == 1) text += company::Thai("บริษัท ทดสอบ ") + std::to_string(r);
    }
    text += "\r\n";
  }
  return text;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // ASSERT in a void helper returns only from this function; the calling test goes on.
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(f);
}

void Screenshot(HWND window, const std::string& name) {
  const char* dir = std::getenv("IMPCUST_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return;
  // The folder and its parents.
  std::string folder(dir);
  // Starts at index 3 to skip a drive prefix such as "C:\"; creating a folder that already exists
  // fails and is ignored.
  for (size_t i = 3; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '\\' || folder[i] == '/') {
      ::CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
    }
  }
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN |
                                               RDW_UPDATENOW);
  PumpPaintOnly();
  RECT r;
  ::GetWindowRect(window, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file keeps it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  // What the screen shows (the window is the top one while its test runs).
  ::BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  ::GdiFlush();
  // BMP rows are padded to four bytes, e.g. a width of 185 gives 555 bytes, stored as 556.
  const int stride = (width * 3 + 3) & ~3;
  const std::string path = std::string(dir) + "\\" + name + ".bmp";
  if (FILE* f = std::fopen(path.c_str(), "wb"); f != nullptr) {
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    // The pixels follow straight after the two headers, since a 24-bit image has no colour table.
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
    info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * height);
    std::fwrite(&file, sizeof(file), 1, f);
    std::fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, f);
    std::fwrite(bits, 1, static_cast<size_t>(stride * height), f);
    std::fclose(f);
  }
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
}

ModalScript::ModalScript() {
  SetModalHook([this](Window& window) {
    const std::string type = typeid(window).name();
    // Windows are matched by dynamic type name in the order the steps were queued. An unexpected
    // window is recorded and closed, and the queue stays as it was.
    if (steps_.empty() || steps_.front().type != type) {
      failures_ += "unexpected window " + type + " (\"" + WideToText(WindowText(window.hwnd())) +
                   "\")\n";
      ::PostMessageW(window.hwnd(), WM_CLOSE, 0, 0);
      return;
    }
    // The step leaves the queue before its action runs, so a modal window the action opens meets
    // the next step.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step.action(window);
  });
}

// Removes the hook so it never calls into the destroyed script.
ModalScript::~ModalScript() { SetModalHook(nullptr); }

}  // namespace gui::win32::test

int main(int argc, char** argv) {
  gui::win32::InitialiseWindowing();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
