// rilomain: the nightly maintenance run over the game files in the current directory.
#pragma once

namespace maint {

void Main();  // the whole run; ends through pc::Terminate on the orderly stops and errors

}  // namespace maint
