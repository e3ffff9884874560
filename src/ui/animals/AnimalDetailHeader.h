#pragma once
#include "core/db/Database.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace hestal::ui {

class Badge;
class StatusChip;

// The head of an animal's page: a round avatar with the breed drawing and a sex mark, the name
// ("Sans nom" in italics without one) and chips for the breed, the status, the tag and the
// pending sync. A click on the tag chip copies the tag and shows "Copié !" for two seconds.
//
// Object names: "animalDetailAvatar", "animalDetailSex", "animalDetailName",
// "animalDetailBreed", "animalDetailStatus", "animalDetailTag", "animalDetailCopied",
// "animalDetailPending".
class AnimalDetailHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCopiedMs = 2000;

    explicit AnimalDetailHeader(QWidget *parent = nullptr);

    void setAnimal(const Row &animal);
    // Puts the tag on the clipboard and flashes "Copié !".
    void copyTag();
    // How long "Copié !" stays (tests shorten it).
    void setCopiedDuration(int ms) { m_copiedTimer.setInterval(ms); }

private:
    QString m_tagText;
    QLabel *m_avatar;
    QLabel *m_sex;
    QLabel *m_name;
    Badge *m_breed;
    StatusChip *m_status;
    QPushButton *m_tag;
    QLabel *m_copied;
    Badge *m_pending;
    QTimer m_copiedTimer;
};

} // namespace hestal::ui
