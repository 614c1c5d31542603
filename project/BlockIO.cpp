#include "project/BlockIO.h"

BlockIO::BlockIO(QObject* parent)
    : QObject(parent)
{
}
