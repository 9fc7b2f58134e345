#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class DialDialog;
}

// What a dial is doing while it runs: the probe's steps and pppd's and
// chat's lines as they come, and a Cancel that asks the dial to stop. The
// dialog stays until the dial has really ended, so that what it shows is
// never ahead of the modem; finish() then closes it.
class DialDialog : public QDialog {
    Q_OBJECT
public:
    // `operatorName` may be empty: the network then chooses the access point.
    explicit DialDialog(const QString& operatorName, QWidget* parent = nullptr);
    ~DialDialog() override;

    // As a reader wants it: without chat's "^M", its settings and blank lines.
    void addLine(const QString& line);
    QStringList lines() const;
    bool isCancelling() const { return m_cancelling; }

    // Accepted when the link is up, rejected otherwise.
    void finish(bool connected);

public slots:
    // Cancel, Escape and the title bar's close button all come here.
    void reject() override;

signals:
    // Once per dial, however often the user asks.
    void cancelRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showHeading();

    std::unique_ptr<Ui::DialDialog> ui;
    QString m_operatorName;
    bool m_cancelling = false;
    bool m_finished = false;
};
