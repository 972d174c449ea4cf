/*
 * Checks the stores that keep values as one JSON object per file. A facility is bound to a folder
 * and opens stores by plain file name, giving the same store whenever a name is opened again.
 * Values that are set live in memory until save() writes the whole object, so a second facility is
 * needed to see what reached the disk. A file that cannot be used opens as an empty store, stays
 * as it is, and is reported through the optional callback.
 */
#include "shell/files/json_file_store.hpp"

#include <vector>

#include "tests/unit/files/temp_folder.hpp"

namespace vt::shell {
namespace {

namespace fs = std::filesystem;

class JsonFileStore : public testing::TempFolderTest {
 protected:
  // The fixture does not create this folder, so a test can tell whether the store did, or can put
  // a file in its place.
  fs::path folder() const { return root / "config"; }
};

// A missing file is the normal first start, not an error. The folder is created by the first save,
// as the next test shows.
TEST_F(JsonFileStore, OpeningWithoutAFileGivesAnEmptyStoreAndCreatesNothing) {
  JsonFileStoreFacility stores(folder());
  auto store = stores.open("settings.json");
  ASSERT_TRUE(store) << store.error();
  EXPECT_FALSE((*store)->get("closeAction"));
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(JsonFileStore, SavesTheWholeObjectIndentedAndLoadsItInTheNextRun) {
  {
    // The block destroys this facility before the next one opens the file, so the values read
    // later can only come from the disk.
    JsonFileStoreFacility stores(folder());
    Store* store = *stores.open("settings.json");
    store->set("closeAction", "quit");
    store->set("zoom", 1.5);
    store->set("closeAction", "tray");
    ASSERT_TRUE(store->save());
  }
  // A key that was set twice appears once, with its last value. Sorted order and order of
  // insertion look the same for these two keys, so the text does not settle which one applies.
  EXPECT_EQ(text_of(folder() / "settings.json"),
            "{\n  \"closeAction\": \"tray\",\n  \"zoom\": 1.5\n}\n");

  JsonFileStoreFacility next_run(folder());
  Store* store = *next_run.open("settings.json");
  EXPECT_EQ(store->get("closeAction"), Json("tray"));
  EXPECT_EQ(store->get("zoom"), Json(1.5));
}

TEST_F(JsonFileStore, EachFileHasOneStoreForTheProcess) {
  JsonFileStoreFacility stores(folder());
  Store* settings = *stores.open("settings.json");
  settings->set("k", 1);
  Store* other = *stores.open("other.json");
  EXPECT_NE(settings, other);
  EXPECT_FALSE(other->get("k"));
  // The pointer must stay valid while other stores are opened, and the value that was never saved
  // is still there, so the file was not loaded afresh.
  EXPECT_EQ(*stores.open("settings.json"), settings);
  EXPECT_EQ(settings->get("k"), Json(1));
}

// Covers an empty file, text that is cut off or no JSON at all, valid JSON of another kind, and
// bytes that are not UTF-8.
TEST_F(JsonFileStore, ContentThatIsNoObjectReadsAsEmptyAndStaysUntouched) {
  for (std::string_view content :
       {"", "not json", "{\"closeAction\":", "[\"quit\"]", "\"quit\"", "null", "\xff\xfe{}"}) {
    fs::create_directories(folder());
    put(folder() / "settings.json", content);
    // A new facility each round: one that had the name open already would hand back its store
    // without reading the new content.
    JsonFileStoreFacility stores(folder());
    auto store = stores.open("settings.json");
    ASSERT_TRUE(store) << store.error();
    EXPECT_FALSE((*store)->get("closeAction")) << content;
    EXPECT_EQ(text_of(folder() / "settings.json"), content);
  }
}

TEST_F(JsonFileStore, AFolderInPlaceOfTheFileReadsAsEmptyAndFailsToSave) {
  // The folder inside makes it visible if opening or saving were to clear the way.
  fs::create_directories(folder() / "settings.json" / "kept");
  JsonFileStoreFacility stores(folder());
  Store* store = *stores.open("settings.json");
  store->set("closeAction", "quit");
  auto saved = store->save();
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().contains("settings.json")) << saved.error();
  EXPECT_TRUE(fs::is_directory(folder() / "settings.json" / "kept"));
  EXPECT_EQ(store->get("closeAction"), Json("quit"));
}

TEST_F(JsonFileStore, AFailedSaveKeepsTheOldFileAndTheNewValueInMemory) {
  // With a plain file under the folder's name, the folder can be neither created nor entered.
  put(root / "config", "a file where the folder belongs");
  JsonFileStoreFacility stores(folder());
  Store* store = *stores.open("settings.json");
  store->set("closeAction", "quit");
  auto saved = store->save();
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().contains(folder().string())) << saved.error();
  EXPECT_EQ(text_of(root / "config"), "a file where the folder belongs");
  EXPECT_EQ(store->get("closeAction"), Json("quit"));
}

TEST_F(JsonFileStore, AValueThatIsNotUtf8FailsTheSaveWithoutTouchingTheFile) {
  fs::create_directories(folder());
  put(folder() / "settings.json", "{\"a\": 1}");
  JsonFileStoreFacility stores(folder());
  Store* store = *stores.open("settings.json");
  // The byte ff never occurs in UTF-8. set() accepts it, and the failure comes from save(), before
  // the old file is replaced.
  store->set("bad", "\xff");
  auto saved = store->save();
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().contains("UTF-8")) << saved.error();
  EXPECT_EQ(text_of(folder() / "settings.json"), "{\"a\": 1}");
}

TEST_F(JsonFileStore, RefusesNamesThatAreNotPlainFileNames) {
  JsonFileStoreFacility stores(folder());
  using namespace std::string_view_literals;
  // Two dots are refused even inside a name, as in "a..json", while the single leading dot of
  // ".settings.json" below is fine. The last name needs the `sv` suffix, as a view of the bare
  // literal would end at the NUL and read "a".
  const std::string_view names[] = {"",         "..",          ".",       "../settings.json",
                                    "a/b.json", "/etc/passwd", "a..json", "a\0b"sv};
  for (std::string_view name : names) {
    auto store = stores.open(name);
    ASSERT_FALSE(store) << name;
    EXPECT_TRUE(store.error().contains("plain file name")) << store.error();
  }
  EXPECT_TRUE(stores.open(".settings.json"));
}

TEST_F(JsonFileStore, ReportsAnUnusableFileOnceAndStartsFromDefaults) {
  // The brackets are balanced, so the text is valid JSON and only its depth is at fault.
  const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const struct {
    std::string content;  // "<folder>": a folder in place of the file
    std::string_view problem;
  } cases[] = {
      {R"({"closeAction": "quit"})", ""},  {"not json", "not JSON"},
      {"[\"quit\"]", "not a JSON object"}, {deep, "nested deeper than"},
      {"<folder>", "settings.json"},
  };
  for (const auto& c : cases) {
    // Cut to 40 characters because the deep case is over 200000 long.
    SCOPED_TRACE(c.content.substr(0, 40));
    fs::remove_all(folder());
    fs::create_directories(folder());
    if (c.content == "<folder>") {
      fs::create_directory(folder() / "settings.json");
    } else {
      put(folder() / "settings.json", c.content);
    }
    std::vector<std::string> reports;
    JsonFileStoreFacility stores(folder(),
                                 [&](const std::string& line) { reports.push_back(line); });
    // Opened twice on purpose: the second call gets the store that exists already and must not
    // report the file again.
    ASSERT_TRUE(stores.open("settings.json"));
    ASSERT_TRUE(stores.open("settings.json"));
    // An empty problem marks the content that is fine and has to stay without a report.
    if (c.problem.empty()) {
      EXPECT_EQ(reports, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find((folder() / "settings.json").string()), std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find(c.problem), std::string::npos) << reports[0];
    EXPECT_FALSE((*stores.open("settings.json"))->get("closeAction"));
  }
}

}  // namespace
}  // namespace vt::shell
