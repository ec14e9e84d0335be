// The Linux player: plays the production in data.ky from the current directory.

#include "player/linux/error_report.h"
#include "player/linux/run_player.h"

#include <string>

int main(int argc, char** argv) {
    std::string errorText;
    const int result = runPlayer(argc, argv, errorText);
    if (result != 0 && !errorText.empty())
        reportError(errorText);
    return result;
}
