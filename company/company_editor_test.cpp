/*
 * Tests drive the editor and report-template models through the same calls a view makes: filling,
 * FormShow, typing, focus changes, button clicks and keys. After each step they check the models'
 * fields, result and focus, the messages and questions recorded by the presenter, and the folders
 * on the scratch disk. QueueAnswer sets the reply to the next yes/no question. Errors() keeps only
 * plain messages, so an asked question never shows up there.
 */
#include "company/company_editor.h"

#include <gtest/gtest.h>

#include "company/company_texts.h"
#include "config/test_env.h"
#include "dialogs/recording_presenter.h"

namespace company {
namespace {

using Call = dialogs::RecordingPresenter::CallKind;

// scoped_ takes the address of presenter_, so it must be declared after it. Members are built in
// declaration order and destroyed in reverse, so the presenter outlives the scope that installs
// it.
class EditorTest : public config::testing::ScratchTest {
 protected:
  std::string Start() { return config::StartupDirectory(); }
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& c : presenter_.CallsOf(Call::kMessage)) out.push_back(c.text);
    return out;
  }
  dialogs::RecordingPresenter presenter_;
  dialogs::ScopedPresenter scoped_{&presenter_};
};

// The Thai case shows that code page 874 bytes pass through unchanged; only the ten ASCII
// characters are removed.
TEST(StripNameChars, DropsTheTenForbiddenCharacters) {
  EXPECT_EQ(StripNameChars("A/B:C"), "ABC");
  EXPECT_EQ(StripNameChars("\"*/:;<>?\\|"), "");
  EXPECT_EQ(StripNameChars("Co. Ltd " + Thai("กิจการ")), "Co. Ltd " + Thai("กิจการ"));
}

// Trace: an empty name with the start directory makes a new entry with an empty, disabled
// directory. Typing "A/B:C" strips to "ABC" for the directory only, giving Start()+"\ABC". The
// single recorded call is the create question, and the yes answer creates the folder.
TEST_F(EditorTest, NewEntryDirectoryFollowsTheNameAndIsCreatedAfterYes) {
  CompanyEditorModel e;
  e.SetName("");
  e.SetDirectory(Start());
  e.FormShow();
  EXPECT_TRUE(e.new_entry());
  EXPECT_EQ(e.directory(), "");
  EXPECT_FALSE(e.directory_enabled());
  EXPECT_FALSE(e.ok_enabled());
  e.TypeName("A/B:C");
  EXPECT_EQ(e.directory(), Start() + "\\ABC");
  EXPECT_TRUE(e.ok_enabled());
  EXPECT_TRUE(e.directory_enabled());
  presenter_.QueueAnswer(true);
  e.Btn_SaveClick();
  EXPECT_EQ(e.result(), ModalResult::kOk);
  EXPECT_TRUE(env_->DirectoryExists(Path("ABC")));
  ASSERT_EQ(presenter_.calls().size(), 1u);
  EXPECT_EQ(presenter_.calls()[0].text, Thai(text::kAskCreateDirectory));
}

// A hand edit alone does not stop following: at "XY" the directory is overwritten again. Only a
// second hand edit followed by entering the name field keeps "mine" when "XYZ" is typed.
TEST_F(EditorTest, HandEditedDirectoryStopsFollowingOnceTheNameIsEnteredAgain) {
  CompanyEditorModel e;
  e.SetName("");
  e.SetDirectory(Start());
  e.FormShow();
  e.TypeName("X");
  e.FocusChanged(CompanyEditorModel::Focus::kDirectory);
  e.SetDirectory(Start() + "\\mine");
  e.TypeName("XY");  // still following until the name field is entered again
  EXPECT_EQ(e.directory(), Start() + "\\XY");
  e.SetDirectory(Start() + "\\mine");
  e.FocusChanged(CompanyEditorModel::Focus::kName);
  e.TypeName("XYZ");
  EXPECT_FALSE(e.follow_name());
  EXPECT_EQ(e.directory(), Start() + "\\mine");
}

// An empty name put into the empty field is no change of the name: OK stays disabled until the
// user changes the name, on a first start and for an entry without a name alike.
TEST_F(EditorTest, EmptyNameKeepsOkDisabledUntilTheNameChanges) {
  ASSERT_EQ(env_->CreateDirectory(Path("sub")), platform::kErrNone);
  const struct {
    const char* what;
    std::string directory;
  } cases[] = {
      {"first start", Start() + "\\DATAFILE"},
      {"entry without a name", Start() + "\\sub"},
      {"new entry", Start()},
  };
  // The three directories are missing (DATAFILE), an existing subfolder, and the start directory
  // itself, which makes a new entry.
  for (const auto& c : cases) {
    CompanyEditorModel e;
    e.SetName("");
    e.SetDirectory(c.directory);
    e.FormShow();
    EXPECT_FALSE(e.ok_enabled()) << c.what;
    // "\r\n" strips to "", the same as the current name, so it does not count as a change.
    e.TypeName("\r\n");  // only what the field cannot hold: still no change
    EXPECT_FALSE(e.ok_enabled()) << c.what;
    e.TypeName("N");
    EXPECT_TRUE(e.ok_enabled()) << c.what;
    EXPECT_TRUE(e.directory_enabled()) << c.what;
  }
}

// Line ends and other control characters never reach a name or a folder, nor "|" a data
// directory; the report-template folder may keep its "|".
TEST_F(EditorTest, WhatTheFilesCannotHoldIsDroppedOnEntry) {
  // Dropping comes before the length limit: 60 x plus CR LF strips to 60 x, then is cut to 50. Tab
  // and DEL go, but "|" stays in a name.
  const struct {
    std::string typed, name;
  } names[] = {
      {"Co\r\nLtd", "CoLtd"},
      {"A\tB\x7F" + Thai("ก"), "AB" + Thai("ก")},
      {"Co|Ltd\n", "Co|Ltd"},
      {std::string(60, 'x') + "\r\n", std::string(50, 'x')},
  };
  for (const auto& c : names) {
    CompanyEditorModel e;
    e.TypeName(c.typed);
    EXPECT_EQ(e.name(), c.name) << c.typed;
  }
  // A data directory loses "|" as well: "A|B\r\nC\x01" becomes "ABC". The template folder at 250
  // keeps its "|".
  CompanyEditorModel e;
  e.SetName("New");
  e.SetDirectory(Start() + "\\A|B\r\nC\x01");
  EXPECT_EQ(e.directory(), Start() + "\\ABC");
  ReportTemplateDialogModel d;
  d.Fill("", Start());
  d.SetFolder("D:\\R|T\r\n");
  EXPECT_EQ(d.folder(), "D:\\R|T");
  // Typing a name with a line end into a following directory gives a clean directory too.
  CompanyEditorModel n;
  n.SetName("");
  n.SetDirectory(Start());
  n.FormShow();
  n.TypeName("X\r\nY");
  EXPECT_EQ(n.directory(), Start() + "\\XY");
}

// Each of the three paths resolves to the start directory or its drive root. Each is refused with
// exactly one message, the window stays open and the focus goes to the directory. F10 takes the
// same path as the OK button.
TEST_F(EditorTest, ExistingEntryOpensWithOkAndRefusesStartDirectoryAndRoot) {
  ASSERT_EQ(env_->CreateDirectory(Path("sub")), platform::kErrNone);
  CompanyEditorModel e;
  e.SetName("Firm");
  e.SetDirectory(Start() + "\\sub");
  e.FormShow();
  EXPECT_FALSE(e.new_entry());
  EXPECT_TRUE(e.ok_enabled());
  EXPECT_EQ(e.directory(), Start() + "\\sub");
  for (const std::string& dir :
       {Start() + "\\", Start() + "\\sub\\..", config::DriveRootOf(Start())}) {
    presenter_.Clear();
    e.SetDirectory(dir);
    e.FormKeyDown(DialogKey::kF10);
    EXPECT_EQ(e.result(), ModalResult::kNone) << dir;
    EXPECT_EQ(e.focus(), CompanyEditorModel::Focus::kDirectory);
    EXPECT_EQ(Errors(), (std::vector<std::string>{Thai(text::kDirectoryRefused)})) << dir;
  }
  // An existing valid folder is accepted with no answer queued.
  e.SetDirectory(Start() + "\\sub");
  e.Btn_SaveClick();
  EXPECT_EQ(e.result(), ModalResult::kOk);
}

// The steps run in order on one editor: a name with ";" is refused first, then "no" to the create
// question, then a create that fails. Each leaves result kNone, so only Escape finally closes the
// window.
TEST_F(EditorTest, ConfirmFailuresKeepTheWindowOpen) {
  CompanyEditorModel e;
  e.SetName("A;B");
  e.SetDirectory(Path("new"));
  e.FormShow();
  e.Btn_SaveClick();
  EXPECT_EQ(Errors(), (std::vector<std::string>{Thai(text::kNameHasSemicolon)}));
  // The last four bytes of the message are a space, a quote, ";" and a quote; these are ASCII, so
  // code page 874 keeps them as they are.
  EXPECT_EQ(Thai(text::kNameHasSemicolon).substr(Thai(text::kNameHasSemicolon).size() - 4),
            " \";\"");
  EXPECT_EQ(e.focus(), CompanyEditorModel::Focus::kName);

  e.TypeName("AB");
  presenter_.Clear();
  presenter_.QueueAnswer(false);
  e.Btn_SaveClick();
  EXPECT_EQ(e.result(), ModalResult::kNone);
  EXPECT_FALSE(env_->DirectoryExists(Path("new")));

  env_->FailCreate(Path("new"));
  presenter_.QueueAnswer(true);
  e.Btn_SaveClick();
  EXPECT_EQ(e.result(), ModalResult::kNone);
  EXPECT_EQ(Errors(), (std::vector<std::string>{Thai(text::kCannotCreateDirectory)}));

  e.FormKeyDown(DialogKey::kEscape);
  EXPECT_EQ(e.result(), ModalResult::kCancel);
}

// A single "yes" creates all three missing levels a, b and c.
TEST_F(EditorTest, MissingParentsAreCreatedAndTypedNamesAreLimited) {
  presenter_.QueueAnswer(true);
  EXPECT_TRUE(ValidateDataDirectory(Path("a\\b\\c"), Start()));
  EXPECT_TRUE(env_->DirectoryExists(Path("a\\b\\c")));
  CompanyEditorModel e;
  e.TypeName(std::string(60, 'n'));
  EXPECT_EQ(e.name().size(), CompanyEditorModel::kNameMaxLength);
}

TEST_F(EditorTest, TemplateFolderNamedDefaultIsRefused) {
  const struct {
    const char* folder;
    bool ok;
  } cases[] = {{"RPT\\_default", false}, {"RPT\\_DEFAULT\\", false}, {"RPT\\MY_DEFAULT", true}};
  for (const auto& c : cases) {
    presenter_.Clear();
    presenter_.QueueAnswer(true);  // create the missing folder
    ReportTemplateDialogModel d;
    // A non-empty template folder ticks the custom option, which is why the focus goes to the
    // folder on showing. The default folder is never looked at.
    d.Fill(Path(c.folder), "unused");
    d.FormShow();
    EXPECT_TRUE(d.focus_on_folder());
    d.cxButton1Click();
    // The check ignores ASCII case and a trailing backslash, and covers only the whole last
    // component, so MY_DEFAULT passes. The folder is created before the name is checked.
    EXPECT_EQ(d.result() == ModalResult::kOk, c.ok) << c.folder;
    EXPECT_TRUE(env_->DirectoryExists(Path(c.folder))) << "a folder created just before stays";
    EXPECT_EQ(Errors().size(), c.ok ? 0u : 1u) << c.folder;
    if (!c.ok) {
      EXPECT_EQ(Errors()[0], Thai(text::kTemplateNameRefused));
    }
  }
}

// Ticking custom and then default again leaves the folder disabled. OK then ends without any
// message, even for a folder that does not exist.
TEST_F(EditorTest, TemplateDefaultOptionEndsWithoutLookingAtTheFolder) {
  ReportTemplateDialogModel d;
  d.Fill("", Path("Template"));
  EXPECT_FALSE(d.custom_ticked());
  EXPECT_FALSE(d.folder_enabled());
  EXPECT_EQ(d.folder(), Path("Template"));
  d.FormShow();
  d.cxRadioButton1Click(true);
  EXPECT_TRUE(d.folder_enabled());
  d.cxRadioButton1Click(false);
  d.SetFolder(Path("no\\such"));
  d.cxButton1Click();
  EXPECT_EQ(d.result(), ModalResult::kOk);
  EXPECT_TRUE(presenter_.calls().empty());
}

}  // namespace
}  // namespace company
