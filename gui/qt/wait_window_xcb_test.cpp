// The wait window on a real X server (run under a virtual X server by CTest): the screen holds
// the painted window as soon as ShowWait returns and after each UpdateWait, with no event loop
// running in between, and the window reads its pixels through the screen's default colormap.
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

#include "dialogs/dialogs.h"
#include "gui/qt/qt_presenter.h"
#include "gui/qt/wait_window.h"
#include "platform/cp874.h"

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

const xcb_screen_t* ScreenOf(xcb_connection_t* connection, xcb_window_t window) {
  Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  if (!geometry) return nullptr;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0;
       xcb_screen_next(&it)) {
    if (it.data->root == geometry->root) return it.data;
  }
  return nullptr;
}

// What the X server holds on the screen (the root window) where `form` stands.
QImage ScreenPixels(QWidget* form) {
  xcb_connection_t* connection = Connection();
  const xcb_screen_t* screen = ScreenOf(connection, static_cast<xcb_window_t>(form->winId()));
  if (screen == nullptr || screen->root_depth != 24) return {};
  const QPoint at = form->mapToGlobal(QPoint(0, 0));
  const QSize size = form->size();
  Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                    static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()),
                    static_cast<uint16_t>(size.width()), static_cast<uint16_t>(size.height()),
                    ~0u),
      nullptr));
  if (!image) return {};
  const int length = xcb_get_image_data_length(image.get());
  if (length != size.width() * size.height() * 4) return {};  // 32 bits a pixel at depth 24
  QImage pixels(xcb_get_image_data(image.get()), size.width(), size.height(),
                size.width() * 4, QImage::Format_RGB32);
  return pixels.copy();
}

QImage Painted(QWidget* form) { return form->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

class WaitWindowXcbTest : public QObject {
  Q_OBJECT

 private:
  gui::QtPresenter presenter_;

 private Q_SLOTS:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(Connection() != nullptr);
    dialogs::SetPresenter(&presenter_);
  }
  void cleanupTestCase() { dialogs::SetPresenter(nullptr); }
  void cleanup() { dialogs::HideWait(); }

  // The screen shows what the window painted, while the caller's work keeps the event loop
  // from running: right after ShowWait, and after each new detail.
  void screenHoldsThePaintedWindow() {
    dialogs::ShowWait();
    QPointer<gui::TForm_Wait> wait = presenter_.WaitWindow();
    QVERIFY(!wait.isNull());
    const std::string details[] = {
        "",
        platform::Utf8ToCp874("ทำแล้ว 120 จาก 5000 แถว"),
        platform::Utf8ToCp874("ทำแล้ว 120 จาก 5000 แถว\nรอแฟ้มข้อมูลที่โปรแกรมอื่นใช้อยู่ 12 วินาที"),
    };
    for (const std::string& detail : details) {
      if (!detail.empty()) dialogs::UpdateWait(detail);
      const QImage screen = ScreenPixels(wait);
      QVERIFY2(!screen.isNull(), "the screen could not be read");
      QCOMPARE(screen, Painted(wait));
    }
  }

  // Qt gives each window a colormap of its own; the wait window, which never has the focus,
  // takes the screen's default one so that it reads right whichever colormap the window
  // manager installed for the focused window.
  void usesTheScreensDefaultColormap() {
    dialogs::ShowWait();
    QPointer<gui::TForm_Wait> wait = presenter_.WaitWindow();
    QVERIFY(!wait.isNull());
    xcb_connection_t* connection = Connection();
    const auto window = static_cast<xcb_window_t>(wait->winId());
    const xcb_screen_t* screen = ScreenOf(connection, window);
    QVERIFY(screen != nullptr);
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    QVERIFY(attributes != nullptr);
    QCOMPARE(attributes->visual, screen->root_visual);
    QCOMPARE(attributes->colormap, screen->default_colormap);
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  WaitWindowXcbTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "wait_window_xcb_test.moc"
