#pragma once

namespace ferry::builder {
const char* Version();
}  // namespace ferry::builder
