#include "shell/core/Network.h"

#include "platform/lazylib/LazyLibrary.h"
#include "shell/core/ProgramDir.h"

#include <QCoreApplication>

namespace qnet {

const Network &loadNetwork(const QStringList &dirs)
{
    const auto make = reinterpret_cast<QuendoNetworkFn>(dyn::moduleEntry(
        QStringLiteral("quendo_network"), QUENDO_NETWORK_ENTRY, dirs, QStringLiteral("托管服务与PDA打印的网络功能")));
    return *make();
}

const Network &network()
{
    // beside the program; a test program runs from a folder of its own
    static const Network *loaded = nullptr;
    if (!loaded)
        loaded = &loadNetwork({QCoreApplication::applicationDirPath(), programDir()});
    return *loaded;
}

} // namespace qnet
