// The port list 1011. Adapter names can be longer than the dialog's left column is wide: the
// box shows the chosen entry shortened with an ellipsis and whole in its tooltip, and its
// drop-down list is as wide as the longest entry, whatever the style.
#pragma once

#include <QComboBox>
#include <QString>

class CPortComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CPortComboBox(QWidget* parent = nullptr);

    // The chosen entry as the box shows it.
    QString DisplayedText() const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
