#pragma once
// The main window: banner, title strip, the Control Panel's buttons and the nine work panels of
// which exactly one shows at a time.

#include "KeepAliveMode.h"
#include "SettingsFile.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;

namespace corvane {
class Desktop;
class Dialogs;
} // namespace corvane

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // workFolder ends in a separator; dialogs and desktop outlive the window.
    TForm1(QString workFolder, corvane::Dialogs& dialogs, corvane::Desktop& desktop,
           QWidget* parent = nullptr);
    ~TForm1() override;

    const QString& workFolder() const { return workFolder_; }
    QString titleText() const { return titleText_; }
    KeepAliveMode keepAliveMode() const { return keepAliveMode_; }
    void setKeepAliveMode(KeepAliveMode mode) { keepAliveMode_ = mode; }

    // Shows one panel (enabled and visible) and hides and disables the other eight.
    void showPanel(QWidget* panel);
    // The ten navigation buttons of the Control Panel, together.
    void setNavigationEnabled(bool enabled);
    // Adds a line to the Information list, whichever panel shows.
    void addInformation(const QString& line);
    // The length check of the connection fields; on failure its message is in the list.
    bool connectionFieldCheck();

    // Event handlers, named after their controls.
    void FormCreate();
    void FormDestroy();
    void Button1Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button7Click();
    void Button17Click();
    void Button19Click();
    void Button22Click();
    void Button28Click();
    void Edit1KeyPress(QObject* sender, QChar& key);
    void Edit4KeyPress(QObject* sender, QChar& key);
    void Edit5KeyPress(QObject* sender, QChar& key);
    void Edit6KeyPress(QObject* sender, QChar& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectHandlers();
    void showBanner();
    void applyTitleStrip();
    void prepareStatusLabels();
    QList<QWidget*> panels() const;
    QList<QPushButton*> navigationButtons() const;
    QList<QLineEdit*> connectionFields() const;
    bool filterTypedKey(QLineEdit* edit, QKeyEvent* event);
    void readSettingsFile();
    void writeSettingsFile();
    QString settingsPath() const;
    void reportMissingSettingsFile();

    std::unique_ptr<Ui::TForm1> ui;
    QString workFolder_;
    corvane::Dialogs& dialogs_;
    corvane::Desktop& desktop_;
    QString titleText_;
    QString versionText_;
    KeepAliveMode keepAliveMode_ = KeepAliveMode::Off;
    std::optional<SettingsFile> settings_; // the lines read at start-up, kept until exit
    bool destroyed_ = false;
};
