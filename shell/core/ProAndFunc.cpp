#include "shell/core/ProAndFunc.h"

TDMFM DMFM;

#include <unistd.h>

QString GetLocalComputerName()
{
    char buf[256] = {0};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return QStringLiteral("127.0.0.1");
    const QString name = QString::fromLocal8Bit(buf).trimmed();
    return name.isEmpty() ? QStringLiteral("未知计算机") : name;
}
