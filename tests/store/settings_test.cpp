// The data folder, the settings file, and the conversions of its values.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/data_folder.hpp"
#include "store/settings.hpp"
#include "tests/support/store_temp_dir.hpp"

namespace quorvane {
namespace {

using nlohmann::ordered_json;
using testing_support::TempAppdata;

// Exercises the settings store from the folder lookup up to the typed values read at start-up.
// Most tests create a TempAppdata, put a config.json into it, call a load or save function and
// compare the file byte for byte. Saving goes through the stored document, so keys a call does not
// set must survive with their position. Loading turns unusable files into an empty object, and
// read_startup_settings then supplies a default for each missing or mistyped value. Tests that
// change the environment, a process limit or folder permissions put them back before they finish.
TEST(DataFolder, IsCreatedWithItsParentsUnderAppdata) {
    const TempAppdata dir;
    const std::string base = dir.root() + "/not/yet/there";
    ::setenv("APPDATA", base.c_str(), 1);
    // The lookup itself must create the missing levels, because nothing below the temporary root
    // has been made for this path.
    EXPECT_EQ(get_appdata_dir(), base + "/Ostrivel/Lumikar");
    EXPECT_TRUE(std::filesystem::is_directory(base + "/Ostrivel/Lumikar"));
    EXPECT_EQ(get_config_path(), base + "/Ostrivel/Lumikar/config.json");
}

TEST(DataFolder, EmptyAppdataMeansTheHomeFolder) {
    const TempAppdata dir;
    const char* old_home = std::getenv("HOME");
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // once setenv changes the variable.
    const std::string saved_home = old_home ? old_home : "";
    ::setenv("HOME", dir.root().c_str(), 1);
    ::setenv("APPDATA", "", 1);
    // The folder is looked up while HOME points at the temporary root. The comparison waits until
    // HOME is back.
    const std::string folder = get_appdata_dir();
    ::setenv("HOME", saved_home.c_str(), 1);
    EXPECT_EQ(folder, dir.root() + "/Ostrivel/Lumikar");
}

TEST(DataFolder, AFileInTheWayIsAnError) {
    const TempAppdata dir;
    std::filesystem::create_directories(dir.root() + "/Ostrivel");
    // The temporary stream is destroyed at the end of the statement, so the file exists and is
    // closed before the lookup runs.
    std::ofstream(dir.root() + "/Ostrivel/Lumikar") << "x";
    EXPECT_THROW(get_appdata_dir(), std::runtime_error);
    // The storage functions survive it: an empty document, and a write that only reports.
    EXPECT_EQ(load_config(), ordered_json::object());
    ::testing::internal::CaptureStderr();
    // Unlike get_appdata_dir, save_config must not throw here; the failure shows up on standard
    // error alone.
    save_config(ordered_json::object());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("save settings"), std::string::npos);
}

TEST(LoadConfig, MissingFileGivesAnEmptyDocumentAndCreatesTheFolder) {
    const TempAppdata dir;
    EXPECT_EQ(load_config(), ordered_json::object());
    EXPECT_TRUE(std::filesystem::is_directory(dir.data_dir()));
    // Loading creates the folder but no settings file, so read has no value to return.
    EXPECT_FALSE(dir.read("config.json").has_value());
}

struct UnusableConfigCase {
    const char* name;
    std::string bytes;
};

class LoadConfigUnusable : public ::testing::TestWithParam<UnusableConfigCase> {};

// An unusable file must look the same as a missing one: an empty object, with nothing on standard
// error.
TEST_P(LoadConfigUnusable, GivesAnEmptyDocumentSilently) {
    const TempAppdata dir;
    dir.put("config.json", GetParam().bytes);
    ::testing::internal::CaptureStderr();
    const ordered_json document = load_config();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(document, ordered_json::object());
}

// The first three cases fail while being read. The last two are well-formed JSON whose root is not
// an object, so they need a check of the root's type after parsing.
INSTANTIATE_TEST_SUITE_P(Cases, LoadConfigUnusable,
                         ::testing::Values(UnusableConfigCase{"syntax_error", "{\"folders\": [\"a\"],}"},
                                           UnusableConfigCase{"byte_order_mark", "\xEF\xBB\xBF{\"folders\": [\"a\"]}"},
                                           UnusableConfigCase{"ill_formed_utf8", "{\"display_text\": \"\xFF\"}"},
                                           UnusableConfigCase{"an_array", "[\"a\"]"},
                                           UnusableConfigCase{"a_text", "\"a\""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveConfig, WritesTheLayoutAndKeepsUnknownKeysInPlace) {
    const TempAppdata dir;
    dir.put("config.json", "{\"zeta\": {\"k\": [1, 2]}, \"folders\": \"x\", \"display_font_size\": \"14\"}");
    // "folders" holds a text of the wrong type and is replaced where it stands, between its
    // neighbours. The size stays the text "14", because a save does not convert the values of
    // other keys. Blanks around " a " and the empty entries are stored as given.
    save_folder_list({" a ", "", "/tmp/検索", "", "e"});
    EXPECT_EQ(dir.read("config.json"),
              "{\n  \"zeta\": {\n    \"k\": [\n      1,\n      2\n    ]\n  },\n"
              "  \"folders\": [\n    \" a \",\n    \"\",\n    \"/tmp/検索\",\n    \"\",\n    \"e\"\n  ],\n"
              "  \"display_font_size\": \"14\"\n}");
}

TEST(SaveConfig, AbsentKeysAreAppendedInTheOrderTheyAreSet) {
    const TempAppdata dir;
    dir.put("config.json", "{\"image_path\": \"/p.png\"}");
    // image_path is already present, so it keeps first place and only its value is emptied. The
    // other three keys follow in the order text, family, size.
    save_display_settings({"二行\n目", "Noto Sans CJK JP", 14, ""});
    EXPECT_EQ(dir.read("config.json"),
              "{\n  \"image_path\": \"\",\n  \"display_text\": \"二行\\n目\",\n"
              "  \"display_font_family\": \"Noto Sans CJK JP\",\n  \"display_font_size\": 14\n}");

    dir.put("config.json", "{\"zeta\": 1}");
    // This appends image_path straight after "zeta". The display save that follows finds the key
    // there and updates it in place, so it still precedes the display keys.
    save_image_path("/画像.png");
    save_display_settings({"", "Meiryo", -5, "/画像.png"});
    EXPECT_EQ(dir.read("config.json"),
              "{\n  \"zeta\": 1,\n  \"image_path\": \"/画像.png\",\n  \"display_text\": \"\",\n"
              "  \"display_font_family\": \"Meiryo\",\n  \"display_font_size\": -5\n}");
}

TEST(SaveConfig, FirstWriteHoldsOnlyItsKeyAndEndsWithTheBrace) {
    const TempAppdata dir;
    // A first save writes its own key and no defaults for the others.
    save_folder_list({"", "/b", "", "", ""});
    EXPECT_EQ(dir.read("config.json"),
              "{\n  \"folders\": [\n    \"\",\n    \"/b\",\n    \"\",\n    \"\",\n    \"\"\n  ]\n}");
}

TEST(SaveConfig, ABrokenFileIsReplacedByTheKeysOfTheWrite) {
    const TempAppdata dir;
    dir.put("config.json", "\xEF\xBB\xBF{\"image_path\": \"/p.png\"}");
    save_folder_list({"a", "", "", "", ""});
    // The byte order mark makes the old file unreadable, so the save starts from an empty document
    // and the old image_path is gone.
    EXPECT_EQ(load_config(), ordered_json::parse(R"({"folders":["a","","","",""]})"));
}

// Writes that fail must leave the previous file whole and say so on standard error.
void expect_failed_write_keeps_old_file(const TempAppdata& dir, const std::string& old_bytes) {
    EXPECT_EQ(dir.read("config.json"), old_bytes);
    // One entry means config.json alone, so the failed write has also cleaned up after itself.
    EXPECT_EQ(dir.entry_count(), 1u) << "a temporary file was left behind";
}

TEST(SaveConfig, AFullDiskLeavesTheOldFileWhole) {
    const TempAppdata dir;
    const std::string old_bytes = "{\n  \"display_text\": \"keep me\"\n}";
    dir.put("config.json", old_bytes);
    // A file size limit makes every write past it fail, as a full disk would, even for root.
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write returns an error that the code under test can handle.
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the old soft limit can be
    // restored without privileges.
    rlimit small = old_limit;
    small.rlim_cur = 4096;  // room for the captured diagnostic, not for the settings
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ::testing::internal::CaptureStderr();
    // A single folder name of 65536 bytes is far beyond the 4096 allowed, so the write cannot
    // succeed.
    save_folder_list({std::string(65536, 'a'), "", "", "", ""});
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);
    // The limit and the signal handler are back in place before the checks, so a failure message
    // from the test is not cut short by them. The diagnostic has to name the file as well as the
    // action.
    EXPECT_NE(diagnostics.find("quorvane: save settings: " + dir.file("config.json")), std::string::npos)
        << diagnostics;
    expect_failed_write_keeps_old_file(dir, old_bytes);
}

TEST(SaveConfig, AReadOnlyDataFolderLeavesTheOldFileWhole) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const TempAppdata dir;
    const std::string old_bytes = "{\n  \"display_text\": \"keep me\"\n}";
    dir.put("config.json", old_bytes);
    // Read and execute permission still allow config.json to be opened and the folder to be
    // listed, but no entry can be created or renamed in it.
    std::filesystem::permissions(dir.data_dir(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ::testing::internal::CaptureStderr();
    save_folder_list({"a", "", "", "", ""});
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    // Write permission returns before the checks, so that the folder can be emptied again even if
    // one of them fails.
    std::filesystem::permissions(dir.data_dir(), std::filesystem::perms::owner_all);
    EXPECT_NE(diagnostics.find("save settings"), std::string::npos);
    expect_failed_write_keeps_old_file(dir, old_bytes);
}

struct FontSizeCase {
    const char* name;
    ordered_json value;
    int expected;
};

class DisplayFontSize : public ::testing::TestWithParam<FontSizeCase> {};

TEST_P(DisplayFontSize, Converts) { EXPECT_EQ(display_font_size_from(GetParam().value), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayFontSize,
    ::testing::Values(FontSizeCase{"integer", 12, 12}, FontSizeCase{"text", "12", 12},
                      FontSizeCase{"fraction_cut_toward_zero", 12.9, 12}, FontSizeCase{"negative_fraction", -12.9, -12},
                      FontSizeCase{"text_abc", "abc", 10}, FontSizeCase{"full_width_digits", "１６", 16},
                      FontSizeCase{"text_with_sign_and_spaces", " +14\u3000", 14},
                      FontSizeCase{"negative_text", "-5", -5}, FontSizeCase{"text_with_fraction", "12.5", 10},
                      FontSizeCase{"empty_text", "", 10}, FontSizeCase{"sign_only", "-", 10},
                      FontSizeCase{"inner_space", "1 2", 10}, FontSizeCase{"true", true, 1},
                      FontSizeCase{"false", false, 0}, FontSizeCase{"null", nullptr, 10},
                      FontSizeCase{"array", ordered_json::array({12}), 10},
                      FontSizeCase{"object", ordered_json::object(), 10}, FontSizeCase{"huge_number", 1e20, 10},
                      FontSizeCase{"huge_text", "99999999999", 10}, FontSizeCase{"zero", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseWholeNumber, CoversTheLimitsOfInt) {
    EXPECT_EQ(parse_whole_number("2147483647"), 2147483647);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a wider type.
    EXPECT_EQ(parse_whole_number("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(parse_whole_number("2147483648"), std::nullopt);
    EXPECT_EQ(parse_whole_number("-2147483649"), std::nullopt);
    // Leading zeros are skipped and the number is read as decimal, not octal.
    EXPECT_EQ(parse_whole_number("007"), 7);
    EXPECT_EQ(parse_whole_number("+-1"), std::nullopt);
    EXPECT_EQ(parse_whole_number("\xD9\xA3"), std::nullopt);  // an Arabic-Indic digit
}

// A stored document, kept as JSON text, with the folders and font size that start-up must take
// from it.
struct StartupCase {
    const char* name;
    const char* document;
    // The array has a fixed length, so each expectation also states what the unused slots hold.
    std::array<std::string, FOLDER_COUNT> folders;
    int font_size;
};

class StartupSettingsFrom : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupSettingsFrom, TakesFoldersAndSize) {
    const StartupSettings settings = read_startup_settings(ordered_json::parse(GetParam().document));
    EXPECT_EQ(settings.folders, GetParam().folders);
    EXPECT_EQ(settings.display_font_size, GetParam().font_size);
}

// Seven folders are cut to the first five, and a short list is filled up with empty texts. An
// entry that is not a text becomes empty but keeps its slot: in [1,null,"c"] the "c" stays third.
// A "folders" value that is not a list gives five empty slots.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupSettingsFrom,
    ::testing::Values(
        StartupCase{"seven_folders", R"({"folders":["1","2","3","4","5","6","7"]})", {"1", "2", "3", "4", "5"}, 10},
        StartupCase{"two_folders", R"({"folders":["a"," b "]})", {"a", " b ", "", "", ""}, 10},
        StartupCase{"folders_as_text", R"({"folders":"abc"})", {"", "", "", "", ""}, 10},
        StartupCase{"non_text_entries", R"({"folders":[1,null,"c"]})", {"", "", "c", "", ""}, 10},
        StartupCase{"size_text", R"({"display_font_size":"12"})", {"", "", "", "", ""}, 12},
        StartupCase{"size_fraction", R"({"display_font_size":12.9})", {"", "", "", "", ""}, 12},
        StartupCase{"size_abc", R"({"display_font_size":"abc"})", {"", "", "", "", ""}, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupSettingsFrom, DefaultsAndTextsAsStored) {
    // An empty object is also what load_config returns for a missing or unusable file, so these
    // are the values of a first start.
    const StartupSettings defaults = read_startup_settings(ordered_json::object());
    EXPECT_EQ(defaults.display_font_family, "Meiryo");
    EXPECT_EQ(defaults.display_font_size, 10);
    EXPECT_EQ(defaults.image_path, "");
    EXPECT_EQ(defaults.display_text, "");
    const StartupSettings stored = read_startup_settings(ordered_json::parse(
        R"({"image_path":"/i.png","display_text":" 二行\n目 ","display_font_family":" Noto ","x":1})"));
    EXPECT_EQ(stored.image_path, "/i.png");
    EXPECT_EQ(stored.display_text, " 二行\n目 ");
    EXPECT_EQ(stored.display_font_family, " Noto ");  // not trimmed at start-up
    // A value of the wrong type is treated like an absent key: the path becomes empty and the
    // family falls back to "Meiryo".
    const StartupSettings wrong_types =
        read_startup_settings(ordered_json::parse(R"({"image_path":5,"display_font_family":null})"));
    EXPECT_EQ(wrong_types.image_path, "");
    EXPECT_EQ(wrong_types.display_font_family, "Meiryo");
}

TEST(MatchingSettings, OnlyTrueTurnsAnOptionOnAndEachToggleWritesItsKeyAlone) {
    const auto matching = [](const char* json) { return read_startup_settings(ordered_json::parse(json)).matching; };
    EXPECT_EQ(matching("{}"), (MatchingSettings{false, false, false}));
    EXPECT_EQ(matching(R"({"ignore_case": true, "ignore_width": false, "ignore_kana": true})"),
              (MatchingSettings{true, false, true}));
    // Another type is off, whatever it says.
    EXPECT_EQ(matching(R"({"ignore_case": 1, "ignore_width": "true", "ignore_kana": [true]})"),
              (MatchingSettings{false, false, false}));
    // A root that is not an object must be tolerated and leaves the options off.
    EXPECT_EQ(matching("[true]"), (MatchingSettings{false, false, false}));

    const TempAppdata dir;
    dir.put("config.json", "{\"zeta\": 1,\n\"ignore_width\": 7}");
    // The kana option is saved first yet ends up last: its key is new and is appended, while
    // ignore_width already exists and has its mistyped 7 replaced in place.
    save_matching_option(IGNORE_KANA_KEY, true);
    save_matching_option(IGNORE_WIDTH_KEY, true);
    EXPECT_EQ(dir.read("config.json"), "{\n  \"zeta\": 1,\n  \"ignore_width\": true,\n  \"ignore_kana\": true\n}");
    save_matching_option(IGNORE_KANA_KEY, false);
    // Switching an option off affects that option only; the width option saved earlier is still on
    // after reloading.
    EXPECT_EQ(read_startup_settings(load_config()).matching, (MatchingSettings{false, true, false}));
}

TEST(FormatSettings, AListOfTextsIsTakenAnythingElseIsNoChoiceAndSavingKeepsTheOtherKeys) {
    using Names = std::optional<std::vector<std::string>>;
    const auto formats = [](const char* json) { return read_startup_settings(ordered_json::parse(json)).formats; };
    EXPECT_EQ(formats("{}"), Names{});
    EXPECT_EQ(formats(R"({"formats": ["pdf", "ODT", "doc"]})"), (Names{{"pdf", "ODT", "doc"}}));
    // An empty list is a choice of no formats and must stay distinct from nullopt, which means
    // that no choice is stored.
    EXPECT_EQ(formats(R"({"formats": []})"), (Names{std::vector<std::string>{}}));
    // One entry that is not a text invalidates the whole list. This differs from "folders", where
    // such an entry is only blanked.
    for (const char* malformed : {R"({"formats": "pdf,odt"})", R"({"formats": ["pdf", 1]})", R"({"formats": null})",
                                  R"({"formats": {"pdf": true}})"})
        EXPECT_EQ(formats(malformed), Names{}) << malformed;

    const TempAppdata dir;
    dir.put("config.json", "{\"zeta\": 1}");
    save_format_list({"pdf", "odt"});
    EXPECT_EQ(dir.read("config.json"), "{\n  \"zeta\": 1,\n  \"formats\": [\n    \"pdf\",\n    \"odt\"\n  ]\n}");
    // A second save replaces the stored list instead of adding to it.
    save_format_list({"txt"});
    EXPECT_EQ(read_startup_settings(load_config()).formats, (Names{{"txt"}}));
}

// The cache is on unless "cache" holds false; its check box writes the key alone.
TEST(CacheSetting, OnUnlessFalseAndTheToggleWritesItsKeyAlone) {
    const auto cache = [](const char* json) { return read_startup_settings(ordered_json::parse(json)).cache; };
    EXPECT_TRUE(cache("{}"));
    EXPECT_TRUE(cache(R"({"cache": true})"));
    EXPECT_FALSE(cache(R"({"cache": false})"));
    // The default runs opposite to the matching options: only a real boolean false turns the cache
    // off, so 0, "false", null and a root that is no object leave it on.
    for (const char* malformed : {R"({"cache": 0})", R"({"cache": "false"})", R"({"cache": null})", "[false]"})
        EXPECT_TRUE(cache(malformed)) << malformed;

    const TempAppdata dir;
    dir.put("config.json", "{\"zeta\": 1}");
    // The file had no "cache" key, so the save appends it after "zeta" and writes an explicit
    // false.
    save_cache_setting(false);
    EXPECT_EQ(dir.read("config.json"), "{\n  \"zeta\": 1,\n  \"cache\": false\n}");
    EXPECT_FALSE(read_startup_settings(load_config()).cache);
}

}  // namespace
}  // namespace quorvane
