// Placeholder until DESQview lands.
#include "pc/desqview.h"

namespace pc::desqview {
void PowerOn(bool) {}
}  // namespace pc::desqview
