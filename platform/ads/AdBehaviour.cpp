/*
 * Builds an AdBehaviour by laying checked JSON values over the struct's defaults.
 * loadAdBehaviourFile reads a bounded amount of text, parses it and hands the document to
 * parseAdBehaviour, which goes through the top level, then the primary, secondary and viewer
 * sections. A field changes only when its key is present and its value passes the check, so a bad
 * value costs that field and one warning, not the rest of the file. Reader does the checking and
 * appends its messages to the caller's list.
 */
#include "platform/ads/AdBehaviour.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/JsonParse.h"

namespace platform {

using nlohmann::json;

namespace {

// Borrows the caller's warnings list by reference, so a Reader must not outlive the parse call
// that made it.
struct Reader {
    std::vector<std::string>& warnings;

    // Only warns: a misspelt key would otherwise leave its default in force without a word.
    // `where` is the path so far, so "bannr" inside the primary section is reported as
    // 'primary.bannr'.
    void unknownKeys(const json& obj, const std::string& where, std::initializer_list<const char*> known) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok |= it.key() == k;
            if (!ok) warnings.push_back(fmt::format("ads: unknown key '{}{}' ignored", where, it.key()));
        }
    }

    // `out` comes in holding the default and is left untouched when the key is missing or bad,
    // which is why the warning can print it as the value in use. A primary banner "fill" of 1.5
    // warns and stays 0.95.
    void number(const json& obj, const char* key, const std::string& where, float lo, float hi, float& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return;
        // The type test has to come first: get<double>() throws on a string or an object. The
        // range is compared as double, before the value is narrowed to float.
        if (!it->is_number() || it->get<double>() < lo || it->get<double>() > hi) {
            warnings.push_back(fmt::format("ads: {}{} is {}, not a number in [{}, {}]; using {}", where, key,
                                           it->dump(), lo, hi, out));
            return;
        }
        out = it->get<float>();
    }

    // Reads the four fields independently, so a bad latency does not discard a good fill. `at`
    // becomes a path such as "primary.banner." for the messages.
    void unit(const json& parent, const char* key, const std::string& where, AdUnitBehaviour& out) {
        auto it = parent.find(key);
        if (it == parent.end()) return;
        const std::string at = where + key + ".";
        if (!it->is_object()) {
            warnings.push_back(fmt::format("ads: {}{} is not an object; using the defaults", where, key));
            return;
        }
        unknownKeys(*it, at, {"fill", "latency", "error_code", "error"});
        number(*it, "fill", at, 0, 1, out.fill);
        number(*it, "latency", at, 0, 60, out.latency);
        if (auto c = it->find("error_code"); c != it->end()) {
            // Checked as 64 bits before narrowing to int, so 4294967299 is refused instead of
            // wrapping to 3. A value written as 3.0 is a float in JSON terms and is refused too.
            if (c->is_number_integer() && c->get<int64_t>() >= 0 && c->get<int64_t>() < 1000)
                out.errorCode = c->get<int>();
            else
                warnings.push_back(fmt::format("ads: {}error_code is {}, not a whole number in [0, 999]; using {}", at,
                                               c->dump(), out.errorCode));
        }
        if (auto e = it->find("error"); e != it->end()) {
            // The limit counts bytes of UTF-8, not characters. is_string() guards get_ref, which
            // throws on another type.
            if (e->is_string() && e->get_ref<const std::string&>().size() <= 200) out.error = e->get<std::string>();
            else
                warnings.push_back(
                    fmt::format("ads: {}error is not a text of at most 200 bytes; using '{}'", at, out.error));
        }
    }

    // Null means "nothing to read" for both a missing section, which is silent, and one of the
    // wrong type, which warns. The pointer leads into `doc` and is valid only while that lives.
    const json* section(const json& doc, const char* key) {
        auto it = doc.find(key);
        if (it == doc.end()) return nullptr;
        if (!it->is_object()) {
            warnings.push_back(fmt::format("ads: {} is not an object; using the defaults", key));
            return nullptr;
        }
        return &*it;
    }
};

}  // namespace

// A fill of 0 makes AdRuntime::roll answer false without drawing a number. Loads still run and
// fail after their usual latency. A new ad unit has to join this list, or it would keep its
// default fill.
AdBehaviour AdBehaviour::noFill() {
    AdBehaviour b;
    for (AdUnitBehaviour* u : {&b.primaryBanner, &b.primaryInterstitial, &b.primaryRewarded, &b.primaryAppOpen,
                               &b.secondaryInterstitial, &b.secondaryRewarded})
        u->fill = 0;
    return b;
}

AdBehaviour parseAdBehaviour(const json& doc, std::vector<std::string>& warnings) {
    AdBehaviour b;
    Reader r{warnings};
    if (!doc.is_object()) {
        warnings.push_back("ads: the behaviour is not a JSON object; using the defaults");
        return b;
    }
    r.unknownKeys(doc, "", {"seed", "primary", "secondary", "viewer", "interstitial_close_delay", "rewarded_length"});
    if (auto s = doc.find("seed"); s != doc.end()) {
        // The parser stores 7 as unsigned, -1 as signed and 7.0 as a float, so this one test
        // refuses both negatives and fractions while allowing the full 64-bit range.
        if (s->is_number_unsigned()) b.seed = s->get<uint64_t>();
        else warnings.push_back(fmt::format("ads: seed is {}, not a whole number >= 0; using {}", s->dump(), b.seed));
    }
    r.number(doc, "interstitial_close_delay", "", 0, 30, b.interstitialCloseDelay);
    r.number(doc, "rewarded_length", "", 0.1f, 120, b.rewardedLength);
    if (const json* p = r.section(doc, "primary")) {
        r.unknownKeys(*p, "primary.", {"init_latency", "banner", "interstitial", "rewarded", "app_open"});
        r.number(*p, "init_latency", "primary.", 0, 60, b.primaryInitLatency);
        r.unit(*p, "banner", "primary.", b.primaryBanner);
        r.unit(*p, "interstitial", "primary.", b.primaryInterstitial);
        r.unit(*p, "rewarded", "primary.", b.primaryRewarded);
        r.unit(*p, "app_open", "primary.", b.primaryAppOpen);
    }
    if (const json* s = r.section(doc, "secondary")) {
        r.unknownKeys(*s, "secondary.", {"init_latency", "init_fails", "interstitial", "rewarded"});
        r.number(*s, "init_latency", "secondary.", 0, 60, b.secondaryInitLatency);
        if (auto f = s->find("init_fails"); f != s->end()) {
            if (f->is_boolean()) b.secondaryInitFails = f->get<bool>();
            else warnings.push_back("ads: secondary.init_fails is not true or false; using false");
        }
        r.unit(*s, "interstitial", "secondary.", b.secondaryInterstitial);
        r.unit(*s, "rewarded", "secondary.", b.secondaryRewarded);
    }
    if (const json* v = r.section(doc, "viewer")) {
        r.unknownKeys(*v, "viewer.", {"interstitial_close_after", "rewarded", "rewarded_skip_after"});
        // The default of -1, which leaves closing to the player, lies outside the accepted range:
        // a file gets it by leaving the key out.
        r.number(*v, "interstitial_close_after", "viewer.", 0, 600, b.closeInterstitialAfter);
        r.number(*v, "rewarded_skip_after", "viewer.", 0, 600, b.skipRewardedAfter);
        if (auto w = v->find("rewarded"); w != v->end()) {
            // Comparing a JSON value of another type with a text is simply unequal, so a number or
            // null here ends in the warning without a type test.
            if (*w == "watch") b.rewarded = AdBehaviour::Rewarded::Watch;
            else if (*w == "skip") b.rewarded = AdBehaviour::Rewarded::Skip;
            else if (*w == "player") b.rewarded = AdBehaviour::Rewarded::Player;
            else
                warnings.push_back(fmt::format(
                    "ads: viewer.rewarded is {}, not \"watch\", \"skip\" or \"player\"; using \"player\"", w->dump()));
        }
    }
    return b;
}

// On failure the defaults come back, and those networks do fill most loads; they are not noFill().
AdBehaviour loadAdBehaviourFile(const std::string& path, std::vector<std::string>& warnings) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        warnings.push_back(fmt::format("ads: cannot read '{}'; using the defaults", path));
        return {};
    }
    // One byte more than the limit is requested: a file of exactly 65536 bytes passes, while a
    // larger one yields 65537 and is refused without being read whole. A shorter file sets the
    // stream's fail bit, so the length comes from gcount().
    std::string text(64 * 1024 + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > 64 * 1024) {
        warnings.push_back(fmt::format("ads: '{}' is larger than 64 KiB; using the defaults", path));
        return {};
    }
    json doc;
    if (std::string why; !engine::parseJson(text, doc, why, {.maxBytes = 64u << 10, .maxDepth = 16})) {
        warnings.push_back(fmt::format("ads: '{}' is not JSON ({}); using the defaults", path, why));
        return {};
    }
    return parseAdBehaviour(doc, warnings);
}

}  // namespace platform
