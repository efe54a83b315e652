/*
 * Turns key indices, button names and tokenised text into what the player reads. FillKeyNames
 * scans the format once from left to right and hands the inside of each brace pair to tokenLabel,
 * which tries an axis direction first and a key name second. Both paths end in KeyLabel, so hints
 * and single labels share the same short names.
 */
#include "game/frontend/KeyLabels.h"

#include <map>

#include "engine/input/Bindings.h"
#include "engine/input/KeyNames.h"

namespace game {

std::string KeyLabel(int key) {
    static const std::map<std::string, std::string, std::less<>> shortNames{
        {"RightShift", "R-Shift"}, {"LeftShift", "L-Shift"},   {"RightControl", "R-Ctrl"}, {"LeftControl", "L-Ctrl"},
        {"RightAlt", "R-Alt"},     {"LeftAlt", "L-Alt"},       {"Escape", "Esc"},          {"Backspace", "Bksp"},
        {"Return", "Enter"},       {"KeypadEnter", "Kp Enter"}};
    // The range check comes before the name lookup, so an index outside the table gives "-".
    if (key < 0 || key >= engine::keys::count()) return "-";
    const std::string& name = engine::keys::name(key);
    auto it = shortNames.find(name);
    return it == shortNames.end() ? name : it->second;
}

std::string ButtonLabel(std::string_view button) {
    static const std::map<std::string, std::string, std::less<>> names{{"a", "A"},
                                                                       {"b", "B"},
                                                                       {"x", "X"},
                                                                       {"y", "Y"},
                                                                       {"back", "Back"},
                                                                       {"guide", "Guide"},
                                                                       {"start", "Start"},
                                                                       {"leftstick", "L-stick"},
                                                                       {"rightstick", "R-stick"},
                                                                       {"leftshoulder", "LB"},
                                                                       {"rightshoulder", "RB"},
                                                                       {"dpup", "D-up"},
                                                                       {"dpdown", "D-down"},
                                                                       {"dpleft", "D-left"},
                                                                       {"dpright", "D-right"},
                                                                       {"misc1", "Misc"},
                                                                       {"paddle1", "P1"},
                                                                       {"paddle2", "P2"},
                                                                       {"paddle3", "P3"},
                                                                       {"paddle4", "P4"},
                                                                       {"touchpad", "Pad"}};
    auto it = names.find(button);
    return it == names.end() ? std::string(button) : it->second;
}

namespace {

// The label of one token, or nothing when the token names neither an axis direction nor a key.
bool tokenLabel(std::string_view token, const engine::Bindings& b, std::string& out) {
    // The length test leaves a lone "+" or "-" to the key lookup below. A signed token whose front
    // part names no axis also falls through to it.
    if (token.size() > 1 && (token.back() == '+' || token.back() == '-'))
        if (const engine::AxisBinding* axis = b.axis(token.substr(0, token.size() - 1))) {
            const std::vector<int>& keys = token.back() == '+' ? axis->positive : axis->negative;
            // A known axis with no key in this direction still counts as recognised, so "-"
            // replaces the token instead of leaving its braces on screen.
            out = keys.empty() ? "-" : KeyLabel(keys.front());
            return true;
        }
    const int key = engine::keys::index(token);
    if (key < 0) return false;
    const std::vector<int> keyboard = b.keyboardKeysOf(key);
    out = keyboard.empty() ? "-" : KeyLabel(keyboard.front());
    return true;
}

}  // namespace

std::string FillKeyNames(std::string_view format, const engine::Bindings& bindings) {
    std::string out;
    size_t at = 0;
    while (at < format.size()) {
        const size_t open = format.find('{', at);
        // Without an opening brace, close takes npos too, so the one test below ends the loop for
        // either missing brace.
        const size_t close = open == std::string_view::npos ? open : format.find('}', open);
        if (close == std::string_view::npos) break;
        out.append(format.substr(at, open - at));
        std::string label;
        if (tokenLabel(format.substr(open + 1, close - open - 1), bindings, label)) out += label;
        else out.append(format.substr(open, close - open + 1));
        // Resumes after the brace, so inserted labels are never scanned for tokens. With "{X}
        // brake", open is 0 and close is 2, the token is "X", and at becomes 3.
        at = close + 1;
    }
    // Adds what follows the last complete pair, such as " brake" or an unclosed "{X". When the
    // text ends in a token, at equals the size and this adds nothing.
    out.append(format.substr(std::min(at, format.size())));
    return out;
}

}  // namespace game
