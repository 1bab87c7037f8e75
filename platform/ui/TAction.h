#pragma once
// An action with the Tag that rights set: 1 when the operator's rights allow
// the action, 0 otherwise. The forms' state logic enables a right-bearing
// action only while its Tag is 1.
#include <QAction>

namespace qui {

class TAction : public QAction {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
public:
    using QAction::QAction;
    int Tag = 0;
};

} // namespace qui
