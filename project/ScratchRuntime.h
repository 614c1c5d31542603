#pragma once

#include <QObject>
#include <QVariant>

#include <functional>

class Block;
class ScratchObj;

// The runtime of the project object. Its operations have no effect, and no instance is made:
// the project object's runtime pointer stays null.
class ScratchRuntime : public QObject
{
    Q_OBJECT
public:
    explicit ScratchRuntime(QObject* p_pParent = nullptr);

    void clearAskPrompts();
    void clearRunFeedback();
    void stopAll();
    void allStacksAndOwnersDo(const std::function<QVariant(Block*)>& p_Function, bool p_SetDoRedraw);

    ScratchObj* m_pStage = nullptr;
};
