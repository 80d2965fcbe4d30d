// The program's exit statuses.
#pragma once

namespace gz {

inline constexpr int kSuccessStatus = 0;
inline constexpr int kFailureStatus = 101;

}  // namespace gz
