/*
 * Reads the consent texts and purposes from JSON into a ConsentConfig. load fetches the file and
 * hands its text to parse, which gives JsonConfigReader a callback that checks the keys of each
 * object before taking its values. The config is built locally and handed back only at the
 * callback's end.
 */
#include "consent/ConsentConfig.h"

#include "foundation/FileContents.h"
#include "foundation/JsonText.h"

#include <set>

using nlohmann::json;

Result<ConsentConfig> ConsentConfig::load(const std::filesystem::path& file) {
    // The limit, 256 * 1024 = 262144 bytes, goes with the read; parse sets none itself.
    auto text = readSmallFile(file, {.maxBytes = kMaxFileBytes});
    if (!text) return makeError("Configuration", file.string() + ": cannot be read: " + text.message());
    return parse(*text, file.string());
}

Result<ConsentConfig> ConsentConfig::parse(const std::string& text, const std::string& fileName) {
    return JsonConfigReader::read<ConsentConfig>(text, fileName, [](const json& root, const JsonConfigReader& r) {
        r.onlyKeys(root, "", {"notice", "purposes"});
        ConsentConfig config;
        const json& notice = r.object(root, "notice", "notice");
        r.onlyKeys(notice, "notice", {"title", "text"});
        config.noticeTitle = r.text(notice, "title", "notice.title", true, {}, kMaxTitleLength);
        config.noticeText = r.text(notice, "text", "notice.text", true, {}, kMaxTextLength);

        const json& purposes = r.array(root, "purposes", "purposes");
        if (purposes.size() > kMaxPurposes)
            r.fail("purposes", "more than " + std::to_string(kMaxPurposes) + " purposes");
        std::set<std::string> seen;
        for (size_t i = 0; i < purposes.size(); ++i) {
            // For i = 2 the identifier's key is reported as purposes[2].id.
            const std::string where = "purposes[" + std::to_string(i) + "]";
            const json& item = purposes[i];
            if (!item.is_object()) r.fail(where, "expected an object");
            r.onlyKeys(item, where, {"id", "name", "description"});
            Purpose purpose;
            purpose.id = r.text(item, "id", where + ".id", true, {}, kMaxIdLength);
            purpose.name = r.text(item, "name", where + ".name", true, {}, kMaxNameLength);
            purpose.description = r.text(item, "description", where + ".description", false, {}, kMaxDescriptionLength);
            // insert reports false for an identifier already seen; the match is exact, so ads and
            // Ads are two purposes. This comes before the move because the message needs the id.
            if (!seen.insert(purpose.id).second) r.fail(where + ".id", "\"" + purpose.id + "\" is listed twice");
            config.purposes.push_back(std::move(purpose));
        }
        return config;
    });
}
