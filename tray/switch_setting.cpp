#include "tray/switch_setting.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace tray {

bool IsSwitchOn(const configini::SettingValue& value) {
    return std::visit(
        [](const auto& held) -> bool {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return false;
            } else if constexpr (std::is_same_v<T, bool>) {
                return held;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return held != 0;
            } else if constexpr (std::is_same_v<T, double>) {
                // NaN is not equal to zero, so it counts as on, as it does in the literal
                // language's own truth test.
                return held != 0.0;
            } else if constexpr (std::is_same_v<T, configini::Tuple> ||
                                 std::is_same_v<T, configini::Dict>) {
                return !held.items.empty();
            } else {
                return !held.empty();  // text or list
            }
        },
        value.v);
}

}  // namespace tray
