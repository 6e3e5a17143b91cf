/*
 * Drives OpenCompanyDialogModel end to end in a scratch start-up directory. Each test writes
 * USERDRV.INI and QXACC.CFG, scripts the windows through ScriptedView and runs ChooseCompany
 * through Choose(). It then checks Settings().selected_*, the files on disk and the messages that
 * presenter_ captured. The fault tests put a FaultEnv in place with SetCurrentEnv and put env_
 * back right after Choose(), so that the file checks that follow run without faults.
 */
#include "company/open_company_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "company/company_texts.h"
#include "config/configuration.h"
#include "config/settings.h"
#include "config/test_env.h"
#include "dialogs/recording_presenter.h"
#include "platform/fault_env.h"

namespace company {
namespace {

using Call = dialogs::RecordingPresenter::CallKind;
using config::LineTable;

// A view whose windows are scripts: each request runs the test's function on the model.
class ScriptedView : public OpenCompanyView {
 public:
  // The default script exits at once, so result() leaves kNone, RunOpenCompanyDialog returns and
  // ChooseCompany returns false.
  std::function<void(OpenCompanyDialogModel&)> dialog = [](OpenCompanyDialogModel& m) {
    m.Btn_ExitClick();
  };
  // Cancelling by default means a first start with no list adds no company unless a test scripts a
  // save.
  std::function<void(CompanyEditorModel&)> editor = [](CompanyEditorModel& e) {
    e.Btn_CancelClick();
  };
  std::function<void(ReportTemplateDialogModel&)> report = [](ReportTemplateDialogModel& d) {
    d.MenuItem11Click();
  };
  // Tests compare this order, for example {"editor", "dialog"}, and auto-select requires it to
  // stay empty.
  std::vector<std::string> shown;  // windows in the order they were shown

  void RunOpenCompanyDialog(OpenCompanyDialogModel& m) override {
    shown.push_back("dialog");
    dialog(m);
  }
  void RunCompanyEditor(CompanyEditorModel& e) override {
    shown.push_back("editor");
    editor(e);
  }
  void RunReportTemplateDialog(ReportTemplateDialogModel& d) override {
    shown.push_back("report");
    report(d);
  }
};

class OpenCompanyTest : public config::testing::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // A and B must exist so that selecting either company passes the data-directory check; R is
    // never created, because a template folder is only stored.
    ASSERT_EQ(env_->CreateDirectory(Path("A")), platform::kErrNone);
    ASSERT_EQ(env_->CreateDirectory(Path("B")), platform::kErrNone);
  }
  // Two companies, the second remembered with the designed column width.
  void TwoCompanies(const std::string& select = "0") {
    // The list format is "name;data_dir|template_dir" with CRLF line ends: slot 1 is Alpha, and
    // slot 2 is Beta with template R.
    Write("USERDRV.INI", "Alpha;" + Path("A") + "\r\nBeta;" + Path("B") + "|" + Path("R") + "\r\n");
    // The remembered name is the upper-case BETA, yet row 2 is still taken as remembered and bold.
    // A select of "1" turns on auto-select, and 335 equals kDesignedColumnWidths[0].
    Write("QXACC.CFG", "LOOKANDFEEL=0\r\nOPENCOMPANY_DIR=" + Path("B") +
                           "\r\nOPENCOMPANY_COMPANY=BETA\r\nOPENCOMPANY_SELECT=" + select +
                           "\r\nOPENCOMPANY_COLPOSITION=335\r\n");
  }
  // A fresh model per call, as at start-up; the grid is copied into last_ because the model dies
  // when Choose returns.
  bool Choose(bool always_show = true) {
    OpenCompanyDialogModel model(&view_);
    model.SetAlwaysShow(always_show);
    const bool chosen = model.ChooseCompany();
    last_ = model.grid();
    return chosen;
  }
  // Returns the text after the first line that starts with "KEY="; the "<missing>" result keeps an
  // absent key apart from an empty value.
  std::string CfgValue(const std::string& key) {
    for (const std::string& line : Lines("QXACC.CFG")) {
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "<missing>";
  }

  ScriptedView view_;
  CompanyGrid last_;
  dialogs::RecordingPresenter presenter_;
  // Installs presenter_ for the test's lifetime; questions are answered from QueueAnswer, and an
  // unqueued question throws.
  dialogs::ScopedPresenter scoped_{&presenter_};
};

TEST_F(OpenCompanyTest, FirstStartOpensTheEditorWithTheDefaultProposalBeforeTheList) {
  std::string editor_name = "?", editor_dir;
  view_.editor = [&](CompanyEditorModel& e) {
    editor_name = e.name();
    editor_dir = e.directory();
    EXPECT_FALSE(e.ok_enabled());
    e.Btn_CancelClick();
  };
  // With no USERDRV.INI the editor opens before the list with an empty name, the directory
  // startup\DATAFILE and OK disabled; cancelling chooses nothing.
  EXPECT_FALSE(Choose());
  EXPECT_EQ(view_.shown, (std::vector<std::string>{"editor", "dialog"}));
  EXPECT_EQ(editor_name, "");
  EXPECT_EQ(editor_dir, config::StartupDirectory() + "\\DATAFILE");
  EXPECT_FALSE(last_.just_created);
}

TEST_F(OpenCompanyTest, ChoosingTheRememberedCompanyWritesNothing) {
  TwoCompanies();
  view_.dialog = [](OpenCompanyDialogModel& m) {
    EXPECT_EQ(m.grid().current_row, 2);
    EXPECT_TRUE(m.IsBold(2));
    EXPECT_FALSE(m.IsBold(1));
    EXPECT_TRUE(m.select_enabled());
    m.KeyDown(DialogKey::kEnter);
  };
  // An unchanged write counter shows that neither file is rewritten when the remembered company is
  // chosen again.
  const int writes = env_->writes();
  ASSERT_TRUE(Choose());
  EXPECT_EQ(env_->writes(), writes);
  const config::ConfigSettings& s = config::Settings();
  EXPECT_EQ(s.selected_data_dir, Path("B"));
  EXPECT_EQ(s.selected_company_name, "Beta");
  // The template folder comes from the part after "|" in Beta's line.
  EXPECT_EQ(s.selected_template_dir, Path("R"));
}

TEST_F(OpenCompanyTest, ChoosingAnotherCompanyRewritesTheListOnClose) {
  TwoCompanies();
  view_.dialog = [](OpenCompanyDialogModel& m) {
    m.Grid1RowChanging(1);
    m.Grid1DblClickCell(1);
  };
  // The caller's current directory is the same afterwards, though the start-up directory is
  // current while the window is open.
  ASSERT_EQ(env_->SetCurrentDirectory(Path("A")), platform::kErrNone);
  // A is made current first, so a restore to the start-up directory would show up as a difference.
  std::string before, after;
  env_->GetCurrentDirectory(&before);
  const bool chosen = Choose();
  env_->GetCurrentDirectory(&after);
  // The restore comes before ASSERT_TRUE, so an early return cannot leave A current for later
  // tests.
  env_->SetCurrentDirectory(config::StartupDirectory());
  EXPECT_EQ(after, before);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(config::Settings().selected_data_dir, Path("A"));
  // A changed choice saves the list as all 90 slots, empty ones as blank lines.
  EXPECT_EQ(Lines("USERDRV.INI").size(), 90u);
  EXPECT_EQ(CfgValue("OPENCOMPANY_DIR"), Path("A"));
  EXPECT_EQ(CfgValue("OPENCOMPANY_COMPANY"), "Alpha");
}

TEST_F(OpenCompanyTest, WiderColumnIsSavedOnExitWithoutChangingTheChoice) {
  TwoCompanies();
  view_.dialog = [](OpenCompanyDialogModel& m) {
    // Column 2 is designed at width 0 and refuses resizing; column 0 accepts 400.
    EXPECT_FALSE(m.Grid1ColumnSize(2, 50));
    EXPECT_EQ(m.column_width(2), 0);
    EXPECT_TRUE(m.Grid1ColumnSize(0, 400));
    m.Grid1RowChanging(1);
    m.FormKeyPress(DialogKey::kEscape);
  };
  // Escape exits without choosing: the width is still saved, but the remembered company and the
  // two-line list stay as they were.
  EXPECT_FALSE(Choose());
  EXPECT_EQ(CfgValue("OPENCOMPANY_COLPOSITION"), "400");
  EXPECT_EQ(CfgValue("OPENCOMPANY_DIR"), Path("B"));
  EXPECT_EQ(CfgValue("OPENCOMPANY_COMPANY"), "BETA");
  EXPECT_EQ(Lines("USERDRV.INI").size(), 2u);  // the list was not changed
}

TEST_F(OpenCompanyTest, DeleteAsksOnlyForFilledSlots) {
  TwoCompanies();
  view_.dialog = [this](OpenCompanyDialogModel& m) {
    // Row 3 is empty, so Delete takes it at once with the "delete now" caption and asks nothing.
    m.Grid1RowChanging(3);
    EXPECT_EQ(m.PopupMenu1Popup().remove.caption, Thai(text::kMenuDeleteNow));
    m.KeyDown(DialogKey::kDelete);  // no question: the presenter would throw
    m.Grid1RowChanging(1);
    EXPECT_EQ(m.PopupMenu1Popup().remove.caption, Thai(text::kMenuDeleteAsk));
    presenter_.QueueAnswer(false);
    // Declining keeps Alpha; the second, accepted delete shifts Beta up into slot 1, and the
    // question count is 2.
    m.N2Click();
    EXPECT_EQ(m.grid().Slot(1).name, "Alpha");
    presenter_.QueueAnswer(true);
    m.N2Click();
    EXPECT_EQ(m.grid().Slot(1).name, "Beta");
    m.Btn_ExitClick();
  };
  EXPECT_FALSE(Choose());
  EXPECT_EQ(presenter_.CallsOf(Call::kQuestion).size(), 2u);
  const LineTable lines = Lines("USERDRV.INI");
  ASSERT_EQ(lines.size(), 90u);
  // After the delete the saved list starts with Beta, and slot 2 is blank.
  EXPECT_EQ(lines[0], "Beta;" + Path("B") + "|" + Path("R"));
  EXPECT_EQ(lines[1], "");
}

TEST_F(OpenCompanyTest, PopupMenuFollowsTheCurrentSlot) {
  TwoCompanies();
  view_.dialog = [](OpenCompanyDialogModel& m) {
    // The current row starts on remembered row 2, whose template ticks ReportTemplate1.
    PopupMenuState p = m.PopupMenu1Popup();
    EXPECT_TRUE(p.select.enabled);
    EXPECT_TRUE(p.report_template.enabled);
    EXPECT_TRUE(p.report_template.checked);
    m.Grid1RowChanging(1);
    EXPECT_FALSE(m.PopupMenu1Popup().report_template.checked);
    // Empty row 5 disables Select and the template item, and select_enabled() turns false with it.
    m.Grid1RowChanging(5);
    p = m.PopupMenu1Popup();
    EXPECT_FALSE(p.select.enabled);
    EXPECT_FALSE(p.report_template.enabled);
    EXPECT_FALSE(m.select_enabled());
    m.Btn_ExitClick();
  };
  EXPECT_FALSE(Choose());
}

TEST_F(OpenCompanyTest, SelectingAnUnsetSlotOffersTheEditor) {
  TwoCompanies();
  // C must exist, because the new entry's directory becomes startup\C after the name is typed.
  ASSERT_EQ(env_->CreateDirectory(Path("C")), platform::kErrNone);
  view_.editor = [this](CompanyEditorModel& e) {
    EXPECT_EQ(e.directory(), "");  // the start directory was proposed: a new entry
    EXPECT_TRUE(e.new_entry());
    e.TypeName("C");
    presenter_.QueueAnswer(true);  // unused unless the folder were missing
    e.Btn_SaveClick();
  };
  view_.dialog = [this](OpenCompanyDialogModel& m) {
    m.Grid1RowChanging(4);
    // The queued yes answers the offer to set up the empty slot before the editor opens.
    presenter_.QueueAnswer(true);
    m.KeyDown(DialogKey::kF10);
    // CompanyEntry is {name, data_dir, template_dir}; the new entry keeps slot 4 and has no
    // template.
    EXPECT_EQ(m.grid().Slot(4), (CompanyEntry{"C", config::StartupDirectory() + "\\C", ""}));
    EXPECT_TRUE(m.select_enabled());
    m.Btn_SelectClick();
  };
  ASSERT_TRUE(Choose());
  EXPECT_EQ(config::Settings().selected_company_name, "C");
  // Slot 4 is list index 3, and an empty template writes no "|" part.
  EXPECT_EQ(Lines("USERDRV.INI")[3], "C;" + config::StartupDirectory() + "\\C");
}

TEST_F(OpenCompanyTest, MissingDirectoryKeepsTheDialogOpen) {
  TwoCompanies();
  view_.dialog = [this](OpenCompanyDialogModel& m) {
    m.Grid1RowChanging(1);
    // The entry is changed behind the model, so only Select's directory check can catch the
    // missing folder.
    m.mutable_grid().Slot(1).data_dir = Path("gone");
    m.Btn_SelectClick();
    // The missing folder is reported and result() stays kNone, so the window stays open.
    EXPECT_EQ(m.result(), ModalResult::kNone);
    m.Btn_ExitClick();
  };
  EXPECT_FALSE(Choose());
  const auto messages = presenter_.CallsOf(Call::kMessage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, Thai(text::kDirectoryMissing));
}

TEST_F(OpenCompanyTest, ReportTemplateResultGoesIntoTheSlot) {
  TwoCompanies();
  view_.report = [](ReportTemplateDialogModel& d) {
    // Beta's template makes the dialog start with the custom option ticked; switching it off and
    // confirming clears the slot's template.
    EXPECT_TRUE(d.custom_ticked());
    d.cxRadioButton1Click(false);
    d.cxButton1Click();
  };
  view_.dialog = [](OpenCompanyDialogModel& m) {
    m.KeyDown(DialogKey::kF9);
    EXPECT_EQ(m.grid().Slot(2).template_dir, "");
    m.Btn_ExitClick();
  };
  EXPECT_FALSE(Choose());
  // The cleared template shows as Beta's line without "|".
  EXPECT_EQ(Lines("USERDRV.INI")[1], "Beta;" + Path("B"));
}

TEST_F(OpenCompanyTest, AutoSelectTakesTheRememberedCompanyWithoutTheWindow) {
  TwoCompanies("1");
  // With OPENCOMPANY_SELECT=1 and AlwaysShow off, the remembered company is chosen with no window.
  ASSERT_TRUE(Choose(/*always_show=*/false));
  EXPECT_TRUE(view_.shown.empty());
  EXPECT_EQ(config::Settings().selected_data_dir, Path("B"));

  view_.shown.clear();
  // AlwaysShow forces the window even with auto-select on; the checkbox reflects the setting, and
  // exiting chooses nothing.
  ASSERT_FALSE(Choose(/*always_show=*/true));
  EXPECT_EQ(view_.shown, (std::vector<std::string>{"dialog"}));
  EXPECT_TRUE(last_.auto_select_checked);
}

TEST_F(OpenCompanyTest, UnwritableListIsReported) {
  // A start-up directory that does not exist makes the list impossible to write: the message is
  // shown and no window opens.
  config::Environment().startup_directory = Path("no-such-folder");
  EXPECT_FALSE(Choose());
  config::Environment().startup_directory = config::UserSettingsDir();
  const auto messages = presenter_.CallsOf(Call::kMessage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, Thai(text::kListMissing));
  EXPECT_TRUE(view_.shown.empty());
}

// A name pasted with a line end: every company keeps its slot and the settings line its
// value.
TEST_F(OpenCompanyTest, ALineEndInANameMovesNoCompany) {
  // The name's CR and LF are dropped on save, so "Alpha" stays on the first line and Beta keeps
  // the second.
  TwoCompanies();
  view_.editor = [](CompanyEditorModel& e) {
    e.TypeName("Al\r\npha\n");
    e.Btn_SaveClick();
  };
  view_.dialog = [](OpenCompanyDialogModel& m) {
    m.Grid1RowChanging(1);
    m.Btn_EditClick();
    m.Btn_SelectClick();
  };
  ASSERT_TRUE(Choose());
  const LineTable lines = Lines("USERDRV.INI");
  ASSERT_EQ(lines.size(), 90u);
  EXPECT_EQ(lines[0], "Alpha;" + Path("A"));
  EXPECT_EQ(lines[1], "Beta;" + Path("B") + "|" + Path("R"));
  EXPECT_EQ(CfgValue("OPENCOMPANY_COMPANY"), "Alpha");
  EXPECT_EQ(CfgValue("OPENCOMPANY_DIR"), Path("A"));
}

// The list and the settings cannot be replaced (another program holds them): both failures
// are reported and both files keep every byte.
TEST_F(OpenCompanyTest, FailedSavesAreReportedAndKeepTheFiles) {
  // Every rename fails with a sharing violation. Settings are reported before the list, each with
  // its path, and both files keep every byte.
  TwoCompanies();
  const std::string list = Read("USERDRV.INI"), cfg = Read("QXACC.CFG");
  platform::FaultEnv fault(env_.get());
  fault.FailAll(platform::CallKind::kRename, platform::kErrSharingViolation);
  config::SetCurrentEnv(&fault);
  view_.dialog = [](OpenCompanyDialogModel& m) {
    // Moving to row 1 picks a company other than the remembered one, so both files are due to be
    // saved.
    m.Grid1RowChanging(1);  // another company than the remembered one: both files are saved
    m.Btn_SelectClick();
  };
  const bool chosen = Choose();
  config::SetCurrentEnv(env_.get());
  EXPECT_TRUE(chosen);
  std::vector<std::string> errors;
  for (const auto& c : presenter_.CallsOf(Call::kMessage)) errors.push_back(c.text);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        Thai(text::kCannotSaveFile) + config::ConfigFilePath(),
                        Thai(text::kCannotSaveFile) + Path("USERDRV.INI"),
                    }));
  EXPECT_EQ(Read("USERDRV.INI"), list);
  EXPECT_EQ(Read("QXACC.CFG"), cfg);
  std::vector<std::string> names;
  // Only the two original names remain, so no other file is left in the folder after the failed
  // saves.
  env_->ListFiles(dir_.path(), &names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"QXACC.CFG", "USERDRV.INI"}));
}

// A list that is there but cannot be read is never taken as empty: no editor opens, the user
// is told, no company is chosen and neither the list nor the settings are written.
TEST_F(OpenCompanyTest, UnreadableListIsReportedAndNeverWrittenOver) {
  // One case fails reads and one refuses opens; each must give the same single "cannot read"
  // message naming the list.
  const struct {
    const char* what;
    platform::CallKind kind;
    int error;
  } cases[] = {
      {"read error", platform::CallKind::kRead, platform::kErrGeneric},
      {"held without sharing", platform::CallKind::kOpen, platform::kErrSharingViolation},
  };
  for (const auto& c : cases) {
    std::string list;
    // Five filled lines make a non-empty list, whose loss would show in the byte compare.
    for (const char* name : {"A", "B", "A", "B", "A"})
      list += std::string("Co;") + Path(name) + "\r\n";
    Write("USERDRV.INI", list);
    Write("QXACC.CFG", "LOOKANDFEEL=0\r\nOPENCOMPANY_COLPOSITION=400\r\n");
    const std::string cfg = Read("QXACC.CFG");
    platform::FaultEnv fault(env_.get());
    // A virtual clock lets the open retries wait without real sleeping.
    fault.UseVirtualClock(true);
    fault.FailAll(c.kind, c.error);
    config::SetCurrentEnv(&fault);
    // The presenter and the window record are shared by the cases, so they are cleared before each
    // one.
    presenter_.Clear();
    view_.shown.clear();
    const bool chosen = Choose();
    config::SetCurrentEnv(env_.get());
    EXPECT_FALSE(chosen) << c.what;
    EXPECT_TRUE(view_.shown.empty()) << c.what;
    const auto messages = presenter_.CallsOf(Call::kMessage);
    ASSERT_EQ(messages.size(), 1u) << c.what;
    EXPECT_EQ(messages[0].text, Thai(text::kCannotReadFile) + Path("USERDRV.INI")) << c.what;
    EXPECT_EQ(Read("USERDRV.INI"), list) << c.what;
    EXPECT_EQ(Read("QXACC.CFG"), cfg) << c.what;
    // No Create call shows that nothing was written or replaced.
    EXPECT_EQ(fault.Calls(platform::CallKind::kCreate), 0) << c.what;
  }
}

// Another program holding the list for a moment: the read is tried again and succeeds.
TEST_F(OpenCompanyTest, ListHeldForAMomentIsReadAfterAFewTries) {
  // The first five opens fail; as the comment below says, the first of them are QXACC.CFG's and
  // QXACC.INI's, the rest the list's first tries.
  TwoCompanies();
  platform::FaultEnv fault(env_.get());
  fault.UseVirtualClock(true);
  // The first opens are QXACC.CFG's and QXACC.INI's, then the list's first tries.
  for (int n = 1; n <= 5; ++n)
    fault.FailNth(platform::CallKind::kOpen, n, platform::kErrSharingViolation);
  config::SetCurrentEnv(&fault);
  view_.dialog = [](OpenCompanyDialogModel& m) {
    EXPECT_EQ(m.grid().Slot(1).name, "Alpha");
    // Both companies are read despite the refused opens, and no message appears.
    EXPECT_EQ(m.CountSetUpEntries(), 2);
    m.Btn_ExitClick();
  };
  EXPECT_FALSE(Choose());
  config::SetCurrentEnv(env_.get());
  EXPECT_EQ(view_.shown, (std::vector<std::string>{"dialog"}));
  EXPECT_TRUE(presenter_.CallsOf(Call::kMessage).empty());
  // Time slept on the virtual clock shows that the list was waited for between tries.
  EXPECT_GT(fault.SleptMs(), 0u);
}

}  // namespace
}  // namespace company
