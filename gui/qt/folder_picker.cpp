#include "gui/qt/folder_picker.h"

#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeView>

namespace gui {

FolderPicker::FolderPicker(QWidget* parent) : QWidget(parent) {
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("Text"));
  button_ = new QToolButton(this);
  button_->setObjectName(QStringLiteral("DropDown"));
  button_->setArrowType(Qt::DownArrow);
  button_->setFocusPolicy(Qt::NoFocus);
  setFocusProxy(edit_);
  connect(edit_, &QLineEdit::textChanged, this, &FolderPicker::textChanged);
  connect(button_, &QToolButton::clicked, this, [this] { ShowDropDown(); });
}

QString FolderPicker::text() const { return edit_->text(); }

void FolderPicker::setText(const QString& text) { edit_->setText(text); }

void FolderPicker::resizeEvent(QResizeEvent* event) {
  const int button_width = height();
  edit_->setGeometry(0, 0, width() - button_width + 1, height());
  button_->setGeometry(width() - button_width, 0, button_width, height());
  QWidget::resizeEvent(event);
}

void FolderPicker::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange && tree_ != nullptr && !isEnabled()) tree_->hide();
  QWidget::changeEvent(event);
}

QTreeView* FolderPicker::ShowDropDown() {
  if (tree_ == nullptr) {
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    model_->setRootPath(QString());
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("FolderTree"));
    tree_->setWindowFlags(Qt::Popup);
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    connect(tree_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
      ChooseFromTree(model_->filePath(index));
      tree_->hide();
    });
    // Esc and Enter are the drop-down's own keys; a click outside closes it as every popup.
    tree_->installEventFilter(this);
  }
  // A stored path may hold '\' on every platform; the tree knows the platform's form only.
  QString current = edit_->text();
#ifndef _WIN32
  current.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
  current = QDir::fromNativeSeparators(current);
  if (!current.isEmpty()) {
    const QModelIndex index = model_->index(current);
    if (index.isValid()) {
      tree_->setCurrentIndex(index);
      tree_->scrollTo(index);
    }
  }
  tree_->resize(kDropDownWidth, kDropDownHeight);
  tree_->move(mapToGlobal(QPoint(0, height())));
  tree_->show();
  tree_->setFocus();
  return tree_;
}

bool FolderPicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::MouseButtonPress) {
    // A popup receives every click while it is open; the tree view takes those outside it
    // for none of its own and would stay open. A click outside closes it, changing nothing.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!tree_->rect().contains(mouse->position().toPoint())) {
      tree_->hide();
      return true;
    }
  }
  if (watched == tree_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Escape && held == Qt::NoModifier) {
      // Closes the drop-down and changes nothing; the window it belongs to stays open.
      tree_->hide();
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && held == Qt::NoModifier) {
      // Takes the highlighted folder; without one, closes as Esc does.
      const QModelIndex index = tree_->currentIndex();
      if (index.isValid()) ChooseFromTree(model_->filePath(index));
      tree_->hide();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FolderPicker::ChooseFromTree(const QString& path) {
  edit_->setText(QDir::toNativeSeparators(QDir::cleanPath(path)));
}

}  // namespace gui
