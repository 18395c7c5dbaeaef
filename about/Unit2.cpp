#include "Unit2.h"

#include "AboutTexts.h"
#include "JpegPicture.h"
#include "Unscramble.h"
#include "XmPlayer.h"
#include "ui_Unit2.h"

#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QPixmap>

namespace {

QString Stored(const char16_t* text, qsizetype length) {
    return QString(reinterpret_cast<const QChar*>(text), length);
}

// The generated constants end with a terminating zero that is not part of the text.
template <std::size_t N>
QString Stored(const char16_t (&text)[N]) {
    return Stored(text, static_cast<qsizetype>(N - 1));
}

QByteArray ResourceBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::Form2>()) {
    ui->setupUi(this);
    // A fixed single border with the system menu and the minimise box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(372, 339);
    move(320, 250);
    // Tahoma where it exists, else a font of the same metrics, so that no caption is clipped.
    for (const QString& family : {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                                  QStringLiteral("Liberation Sans")})
        if (QFontDatabase::hasFamily(family)) {
            QFont f = font();
            f.setFamily(family);
            setFont(f);
            break;
        }
    FormCreate();
}

TForm2::~TForm2() {
    FormDestroy();
}

void TForm2::FormCreate() {
    version_ = Stored(scrambled::AboutVersion);
    setWindowTitle(Unscramble(Stored(scrambled::AboutCaption)));
    ui->Label1->setText(Unscramble(Stored(scrambled::AboutProduct) + version_));
    ui->Label2->setText(Unscramble(Stored(scrambled::AboutCredit)));
    ui->Label3->setText(Unscramble(Stored(scrambled::AboutDownload)));
    ui->Label4->setText(Unscramble(Stored(scrambled::AboutFtpCredit)));
    const QImage picture = decodeJpeg(ResourceBytes(QStringLiteral(":/about.jpg")));
    if (!picture.isNull())
        ui->Image1->setPixmap(QPixmap::fromImage(picture));
}

void TForm2::FormClose() {
    corvane::music::StopModule();
    setAttribute(Qt::WA_DeleteOnClose);
    emit closed();
}

void TForm2::FormDestroy() {
    ui->Image1->clear();
}

void TForm2::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

QByteArray TForm2::tune() {
    return ResourceBytes(QStringLiteral(":/AboutTune.xm"));
}
