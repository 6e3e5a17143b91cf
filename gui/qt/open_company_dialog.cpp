/*
 * Builds a fixed-size window whose grid mirrors the model's company slots, then hands every click,
 * menu command, grid key, row change, double click, column resize and scroll to one model method
 * and calls Sync, which copies the model's whole state back into the widgets. The syncing_ flag is
 * raised during Sync, so the signals that Sync's own current-cell, column-width and scroll changes
 * raise are not sent back to the model. Once the model has a result, Sync closes the window.
 * QtOpenCompanyView runs each window through RunModal until its model has a result, and keeps
 * form_ so that the editor and report-template windows open over this one.
 */
#include "gui/qt/open_company_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "company/company_texts.h"
#include "config/color_scheme.h"
#include "config/settings.h"
#include "gui/qt/company_editor.h"
#include "gui/qt/form_helpers.h"

namespace gui {

namespace {

using company::DialogKey;
using company::OpenCompanyDialogModel;

QString Utf8(const char* text) { return QString::fromUtf8(text); }

QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& shortcut) {
  auto* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  // The keys act on the grid (see the key filter); in the menu they are shown only.
  action->setShortcutContext(Qt::WidgetShortcut);
  return action;
}

// An item is made checkable only while it is checked, so an unchecked command draws without an
// empty check mark.
void ApplyItemState(QAction* action, const company::MenuItemState& state) {
  action->setText(ToDisplay(state.caption));
  action->setEnabled(state.enabled);
  action->setCheckable(state.checked);
  action->setChecked(state.checked);
}

// Accepts only keys pressed with no modifier. The keypad flag is removed first, so keypad Enter
// still gives kEnter, while Shift+F5 or Ctrl+Delete give false and the grid handles them itself.
bool KeyOf(const QKeyEvent* event, DialogKey* key) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::NoModifier) return false;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      *key = DialogKey::kEnter;
      return true;
    case Qt::Key_Escape:
      *key = DialogKey::kEscape;
      return true;
    case Qt::Key_F5:
      *key = DialogKey::kF5;
      return true;
    case Qt::Key_F7:
      *key = DialogKey::kF7;
      return true;
    case Qt::Key_F8:
      *key = DialogKey::kF8;
      return true;
    case Qt::Key_F9:
      *key = DialogKey::kF9;
      return true;
    case Qt::Key_F10:
      *key = DialogKey::kF10;
      return true;
    case Qt::Key_Insert:
      *key = DialogKey::kInsert;
      return true;
    case Qt::Key_Delete:
      *key = DialogKey::kDelete;
      return true;
    default:
      return false;
  }
}

}  // namespace

// CustomizeWindowHint replaces Qt's default frame buttons with the listed ones: a title, a system
// menu and a close box, with no minimise or maximise.
TForm_OpenCompany::TForm_OpenCompany(OpenCompanyDialogModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      model_(model) {
  setObjectName(QStringLiteral("Form_OpenCompany"));
  setWindowTitle(Utf8(company::text::kDialogCaption));
  setFont(FormFont());
  setFixedSize(kWidth, kHeight);

  auto* group = new QGroupBox(Utf8(company::text::kGroupCaption), this);
  group->setObjectName(QStringLiteral("GroupBox1"));
  // The group keeps an 8-pixel margin on each side: 714 − 16 = 698 wide.
  group->setGeometry(8, 6, kWidth - 16, 318);

  grid_ = new QTableWidget(company::kSlotCount, 3, group);
  grid_->setObjectName(QStringLiteral("Grid1"));
  // The grid sits 10 pixels inside the group on each side: 698 − 20 = 678 wide.
  grid_->setGeometry(10, 28, kWidth - 16 - 20, 250);
  grid_->setHorizontalHeaderLabels(
      {Utf8(company::text::kHeadingName), Utf8(company::text::kHeadingDirectory), QString()});
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid_->horizontalHeader()->setHighlightSections(false);
  // A minimum section size of 0 lets the hidden column 2 keep width 0. Column 1 stretches over
  // whatever column 0 leaves.
  grid_->horizontalHeader()->setMinimumSectionSize(0);
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grid_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
  grid_->setColumnWidth(0, OpenCompanyDialogModel::kDesignedColumnWidths[0]);
  grid_->setColumnWidth(1, OpenCompanyDialogModel::kDesignedColumnWidths[1]);
  grid_->setColumnWidth(2, 0);
  grid_->setColumnHidden(2, true);
  grid_->verticalHeader()->setVisible(false);
  // Fixed rows of kRowHeight are what the visible-row count below is computed from.
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setMinimumSectionSize(0);
  grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setWordWrap(false);
  // Tab leaves the grid for the next control, as in every other window; the rows are walked
  // with the arrow keys.
  grid_->setTabKeyNavigation(false);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // An always-on vertical bar keeps the viewport width, and so the stretched column, the same.
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Every cell gets an item up front, so Sync can use item(row − 1, column) without a null check.
  for (int row = 0; row < company::kSlotCount; ++row) {
    for (int column = 0; column < 3; ++column) {
      auto* item = new QTableWidgetItem();
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      grid_->setItem(row, column, item);
    }
  }
  ApplyGridBandColors(grid_,
                      FromColorRef(config::Palette(config::Settings().user_color_type).grid));

  check_ = new QCheckBox(Utf8(company::text::kAutoSelectCaption), group);
  check_->setObjectName(QStringLiteral("cxCheckBox1"));
  check_->move(10, 286);
  check_->adjustSize();

  select_ = new QPushButton(Utf8(company::text::kButtonSelect), this);
  select_->setObjectName(QStringLiteral("Btn_Select"));
  // The buttons end at 622 + 84 = 706, 8 pixels from the right edge. Select is the default button.
  select_->setGeometry(444, 332, 84, 28);
  select_->setDefault(true);
  edit_ = new QPushButton(Utf8(company::text::kButtonEdit), this);
  edit_->setObjectName(QStringLiteral("Btn_Edit"));
  edit_->setGeometry(533, 332, 84, 28);
  exit_ = new QPushButton(Utf8(company::text::kButtonExit), this);
  exit_->setObjectName(QStringLiteral("Btn_Exit"));
  exit_->setGeometry(622, 332, 84, 28);
  setTabOrder(grid_, check_);
  setTabOrder(check_, select_);
  setTabOrder(select_, edit_);
  setTabOrder(edit_, exit_);

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("PopupMenu1"));
  // A popup is a window of its own and does not take the form's font by itself.
  popup_->setFont(FormFont());
  n9_ = AddMenuItem(popup_, "N9", Utf8(company::text::kMenuSelect), QKeySequence(Qt::Key_Enter));
  popup_->setDefaultAction(n9_);
  popup_->addSeparator();
  n5_ = AddMenuItem(popup_, "N5", Utf8(company::text::kMenuEdit), QKeySequence(Qt::Key_F5));
  popup_->addSeparator();
  n3_ = AddMenuItem(popup_, "N3", Utf8(company::text::kMenuInsert), QKeySequence(Qt::Key_Insert));
  n2_ =
      AddMenuItem(popup_, "N2", Utf8(company::text::kMenuDeleteAsk), QKeySequence(Qt::Key_Delete));
  popup_->addSeparator();
  n1_ = AddMenuItem(popup_, "N1", Utf8(company::text::kMenuMoveUp), QKeySequence(Qt::Key_F7));
  n7_ = AddMenuItem(popup_, "N7", Utf8(company::text::kMenuMoveDown), QKeySequence(Qt::Key_F8));
  popup_->addSeparator();
  report_template_ =
      AddMenuItem(popup_, "ReportTemplate1", Utf8(company::text::kMenuReportTemplate),
                  QKeySequence(Qt::Key_F9));
  // F10 and ESC are added hidden, and nothing is connected to them here. Those keys reach the
  // model through the grid's key filter.
  QAction* f10 = AddMenuItem(popup_, "F101", QStringLiteral("F10"), QKeySequence(Qt::Key_F10));
  f10->setVisible(false);
  QAction* esc = AddMenuItem(popup_, "ESC1", QStringLiteral("ESC"), QKeySequence(Qt::Key_Escape));
  esc->setVisible(false);

  // The menu's select command and the Select button both go to Btn_SelectClick.
  connect(n9_, &QAction::triggered, this,
          [this] { Forward(&OpenCompanyDialogModel::Btn_SelectClick); });
  connect(n5_, &QAction::triggered, this, [this] { Forward(&OpenCompanyDialogModel::N5Click); });
  connect(n3_, &QAction::triggered, this, [this] { Forward(&OpenCompanyDialogModel::N3Click); });
  connect(n2_, &QAction::triggered, this, [this] { Forward(&OpenCompanyDialogModel::N2Click); });
  connect(n1_, &QAction::triggered, this, [this] { Forward(&OpenCompanyDialogModel::N1Click); });
  connect(n7_, &QAction::triggered, this, [this] { Forward(&OpenCompanyDialogModel::N7Click); });
  connect(report_template_, &QAction::triggered, this,
          [this] { Forward(&OpenCompanyDialogModel::ReportTemplate1Click); });
  connect(select_, &QPushButton::clicked, this,
          [this] { Forward(&OpenCompanyDialogModel::Btn_SelectClick); });
  connect(edit_, &QPushButton::clicked, this,
          [this] { Forward(&OpenCompanyDialogModel::Btn_EditClick); });
  connect(exit_, &QPushButton::clicked, this,
          [this] { Forward(&OpenCompanyDialogModel::Btn_ExitClick); });
  // QCheckBox::clicked comes only from the user, not from setChecked, so Sync setting the box does
  // not call back here.
  connect(check_, &QCheckBox::clicked, this, [this](bool checked) {
    model_.cxCheckBox1Click(checked);
    Sync();
  });
  // Row changes made by Sync are ignored, and so is row −1 (no current cell). Table row 0 is model
  // row 1.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (syncing_ || row < 0) return;
    model_.Grid1RowChanging(row + 1);
    Sync();
  });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    model_.Grid1DblClickCell(row + 1);
    Sync();
  });
  // A width the model refuses is put back with syncing_ raised, so the restoring resize is not
  // offered to the model again. For example, a drag from 200 to 50 that is refused returns the
  // column to 200.
  connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int old_width, int new_width) {
            if (syncing_) return;
            if (!model_.Grid1ColumnSize(column, new_width)) {
              syncing_ = true;
              grid_->setColumnWidth(column, old_width);
              syncing_ = false;
            }
          });
  // The scroll bar counts from 0 and the model counts from 1: value 0 gives top_row 1. No Sync
  // follows, since only the top row changed.
  connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (!syncing_) model_.mutable_grid().top_row = value + 1;
  });
  // The menu is refilled from the model on each opening. The position arrives in viewport
  // coordinates, so it is mapped from the viewport.
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    PreparePopupMenu()->exec(grid_->viewport()->mapToGlobal(pos));
  });
  grid_->installEventFilter(this);

  // The visible rows are the grid's inner height divided by the row height. With a 30-pixel header
  // and a 1-pixel frame, (250 − 30 − 2) / 26 = 8.
  const int header = grid_->horizontalHeader()->sizeHint().height();
  model_.SetVisibleRows((grid_->height() - header - 2 * grid_->frameWidth()) / kRowHeight);
  // The window is not visible yet, so this first Sync fills the cells but skips scrolling.
  Sync();
}

void TForm_OpenCompany::Forward(void (OpenCompanyDialogModel::*command)()) {
  (model_.*command)();
  Sync();
}

// Only texts and fonts that differ are set, which avoids needless item changes on each Sync.
void TForm_OpenCompany::Sync() {
  syncing_ = true;
  const company::CompanyGrid& grid = model_.grid();
  for (int row = 1; row <= company::kSlotCount; ++row) {
    const company::CompanyEntry& entry = grid.Slot(row);
    const std::string* texts[3] = {&entry.name, &entry.data_dir, &entry.template_dir};
    const bool bold = model_.IsBold(row);
    for (int column = 0; column < 3; ++column) {
      QTableWidgetItem* item = grid_->item(row - 1, column);
      // Column 0 is the name; the others are folders, shown with the platform's separators.
      const QString text = column == 0 ? ToDisplay(*texts[column]) : PathToDisplay(*texts[column]);
      if (item->text() != text) item->setText(text);
      if (item->font().bold() != bold) {
        QFont font = grid_->font();
        font.setBold(bold);
        item->setFont(font);
      }
    }
  }
  // Runs under syncing_, so this resize is not forwarded back as a user resize.
  if (grid_->columnWidth(0) != model_.column_width(0)) {
    grid_->setColumnWidth(0, model_.column_width(0));
  }
  // The model's row is 1-based. The resulting currentCellChanged is ignored because syncing_ is
  // set.
  if (grid_->currentRow() != grid.current_row - 1) {
    grid_->setCurrentCell(grid.current_row - 1, 0);
  }
  // Scrolling means something only once the grid has its real size: before the window is
  // shown the viewport is a placeholder, and scrolling the current row into it would move
  // the model's top row.
  if (grid_->isVisible()) {
    if (grid_->verticalScrollBar()->value() != grid.top_row - 1) {
      grid_->verticalScrollBar()->setValue(grid.top_row - 1);
    }
    // Scrolling the current row into view may move the bar, so the top row is read back into the
    // model. With 8 rows visible, top row 1 and current row 20, the bar moves until row 20 shows.
    grid_->scrollToItem(grid_->item(grid.current_row - 1, 0));
    model_.mutable_grid().top_row = grid_->verticalScrollBar()->value() + 1;
  }
  grid_->setEnabled(model_.grid_enabled());
  check_->setChecked(grid.auto_select_checked);
  select_->setEnabled(model_.select_enabled());
  syncing_ = false;
  // Only a shown window is closed. A result already set before showing stops
  // RunOpenCompanyDialog's loop before RunModal. kOk gives Accepted; any other result gives
  // Rejected.
  if (model_.result() != company::ModalResult::kNone && isVisible()) {
    QDialog::done(model_.result() == company::ModalResult::kOk ? Accepted : Rejected);
  }
}

QMenu* TForm_OpenCompany::PreparePopupMenu() {
  const company::PopupMenuState state = model_.PopupMenu1Popup();
  ApplyItemState(n9_, state.select);
  ApplyItemState(n5_, state.edit);
  ApplyItemState(n3_, state.insert);
  ApplyItemState(n2_, state.remove);
  ApplyItemState(n1_, state.move_up);
  ApplyItemState(n7_, state.move_down);
  ApplyItemState(report_template_, state.report_template);
  return popup_;
}

void TForm_OpenCompany::reject() {
  // Esc (the window's own key handling) and the close box.
  model_.FormKeyPress(DialogKey::kEscape);
  // If the model's Esc handling left no result, the Exit button's handler is run instead. The
  // window then closes through Sync's done, not through QDialog::reject.
  if (model_.result() == company::ModalResult::kNone) model_.Btn_ExitClick();
  Sync();
}

void TForm_OpenCompany::showEvent(QShowEvent* event) {
  PrepareFormOnShow(this);
  QDialog::showEvent(event);
  grid_->doItemsLayout();  // the scroll range, before the model's top row is applied
  // Focus goes to the grid so its keys pass through the key filter. Sync runs again now that the
  // grid is visible, so the model's top and current rows are scrolled into place.
  grid_->setFocus();
  Sync();
}

bool TForm_OpenCompany::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    DialogKey key;
    // Consuming a mapped key also keeps Enter and Esc from reaching QDialog, which would otherwise
    // press Select or call reject as well.
    if (KeyOf(static_cast<QKeyEvent*>(event), &key)) {
      model_.KeyDown(key);
      Sync();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void QtOpenCompanyView::RunOpenCompanyDialog(OpenCompanyDialogModel& model) {
  // The form lives on the stack. A run that ends with no result opens it again, and form_ is
  // cleared before the form is destroyed.
  TForm_OpenCompany form(model);
  form_ = &form;
  while (model.result() == company::ModalResult::kNone) RunModal(&form);
  form_ = nullptr;
}

void QtOpenCompanyView::RunCompanyEditor(company::CompanyEditorModel& editor) {
  // The Open Company window is brought up to date before the editor opens over it. When form_ is
  // null, the editor has no parent.
  if (form_ != nullptr) form_->Sync();
  TForm_OpenCompany_Edit form(editor, form_);
  while (editor.result() == company::ModalResult::kNone) RunModal(&form);
}

void QtOpenCompanyView::RunReportTemplateDialog(company::ReportTemplateDialogModel& dialog) {
  TForm_OpenCompany_ReportTemplate form(dialog, form_);
  while (dialog.result() == company::ModalResult::kNone) RunModal(&form);
}

void QtOpenCompanyView::SetBusyCursor(bool busy) {
  busy_cursor_.Set(busy);
}

}  // namespace gui
