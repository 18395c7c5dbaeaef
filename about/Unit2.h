#pragma once
// The about window: a picture, the product's name and version and three credit lines. While
// it is open the main window plays the tune; closing it stops the tune and says so, so that
// the main window can enable its "ABOUT" button again.

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <memory>

namespace Ui {
class Form2;
}

class TForm2 : public QWidget {
    Q_OBJECT

public:
    // Runs FormCreate: the window is ready, hidden, and plays nothing.
    explicit TForm2(QWidget* parent = nullptr);
    // Runs FormDestroy.
    ~TForm2() override;

    // The version suffix, still scrambled, as the window keeps it.
    const QString& versionText() const { return version_; }

    void FormCreate();
    // Stops the music and lets the window be freed once closed; emits closed().
    void FormClose();
    void FormDestroy();

    // The tune the about window plays: an XM module embedded in the program.
    static QByteArray tune();

signals:
    // After FormClose has stopped the music.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::Form2> ui;
    QString version_;
};
