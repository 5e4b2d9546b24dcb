#pragma once
// An entry's length limit in characters. QLineEdit's own maximum counts UTF-16 units, so a
// 25-character field would take only 12 characters that need two units (most emoji, rare CJK
// ideographs); this counts whole characters and, like the maximum, cuts what a keystroke or a
// paste would add beyond the limit.

#include <QValidator>

namespace rt::qt {

class CharacterLimit : public QValidator {
    Q_OBJECT
public:
    explicit CharacterLimit(QObject* parent) : QValidator(parent) {}
    void setLimit(int characters) { limit_ = characters; }
    int limit() const { return limit_; }
    State validate(QString& input, int& cursor) const override;

private:
    int limit_ = 0; // 0: no limit
};

} // namespace rt::qt
