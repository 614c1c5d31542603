#pragma once

#include <QtGlobal>

// The address of one argument of a block: the argument row's index in the upper 32 bits, the
// argument's index in that row's argument list in the lower 32 bits. All bits set (-1) means no
// argument.
using ArgsIndex = qint64;

constexpr ArgsIndex NoArgsIndex = -1;

constexpr ArgsIndex makeArgsIndex(int group, int arg)
{
    return static_cast<ArgsIndex>((static_cast<quint64>(static_cast<quint32>(group)) << 32)
                                  | static_cast<quint32>(arg));
}

constexpr int argsIndexGroup(ArgsIndex index)
{
    return static_cast<qint32>(static_cast<quint64>(index) >> 32);
}

constexpr int argsIndexArg(ArgsIndex index)
{
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(index) & 0xFFFFFFFFu));
}
