/*
 * Shows a numbered list of service centres from a fixed table and, for the row picked, that
 * centre's details as rich text. The constructor fills the list rows and the contacts strings in
 * one loop over the table, so row n and contacts[n] describe the same centre. The row-changed slot
 * depends on that match and only looks up by index.
 */
#include "contactus.h"
#include "ui_contactus.h"

namespace {

// Plain UTF-8 C strings, so the table can be a constexpr array; they become QStrings only when the
// dialog is built.
struct ServiceCentre {
    const char* place;
    const char* address;
    const char* phone;
};

// Each address ends with the place as listed, so the text shown can be
// matched to the row picked.
constexpr ServiceCentre serviceCentres[] = {
    {"Motijheel, Dhaka", "Level 5, Shapla Tower, 41 Dilkusha C/A, Motijheel, Dhaka", "+880 2 4711 0301"},
    {"Gulshan, Dhaka", "House 18, Road 103, Gulshan, Dhaka", "+880 2 4711 0302"},
    {"Dhanmondi, Dhaka", "Level 2, Lake View Plaza, Road 7A, Dhanmondi, Dhaka", "+880 2 4711 0303"},
    {"Mirpur, Dhaka", "Plot 12, Section 10, Begum Rokeya Sarani, Mirpur, Dhaka", "+880 2 4711 0304"},
    {"Uttara, Dhaka", "House 9, Sector 7, Rabindra Sarani, Uttara, Dhaka", "+880 2 4711 0305"},
    {"Narayanganj", "Level 3, Chashara Trade Centre, 88 Bangabandhu Road, Narayanganj", "+880 2 4711 0306"},
    {"Gazipur", "Joydebpur Chowrasta, 14 Dhaka-Mymensingh Highway, Gazipur", "+880 2 4711 0307"},
    {"Agrabad, Chattogram", "Level 6, Bay Point Centre, 22 Agrabad C/A, Agrabad, Chattogram", "+880 31 471 0308"},
    {"Cox's Bazar", "Hotel Motel Zone, 5 Kolatoli Road, Cox's Bazar", "+880 341 47 0309"},
    {"Cumilla", "Kandirpar Crossing, 31 Jhawtola Road, Cumilla", "+880 81 471 0310"},
    {"Zindabazar, Sylhet", "Level 2, Surma Square, 47 Zindabazar, Sylhet", "+880 821 47 0311"},
    {"Mymensingh", "Ganginarpar, 16 Chhoto Bazar Road, Mymensingh", "+880 91 471 0312"},
    {"Rajshahi", "Shaheb Bazar, 63 Zero Point Road, Rajshahi", "+880 721 47 0313"},
    {"Bogura", "Satmatha, 12 Kabi Nazrul Islam Road, Bogura", "+880 51 471 0314"},
    {"Rangpur", "Jahaj Company More, 8 Station Road, Rangpur", "+880 521 47 0315"},
    {"Khulna", "Level 4, Rupsha Centre, 29 KDA Avenue, Khulna", "+880 41 471 0316"},
    {"Jashore", "Dhaka Road, 52 Monihar Crossing, Jashore", "+880 421 47 0317"},
    {"Barishal", "Sadar Road, 19 Band Road Crossing, Barishal", "+880 431 47 0318"},
    {"Dinajpur", "Maldahpatti, 7 Station Road, Dinajpur", "+880 531 47 0319"},
};

} // namespace

// ui is created before setupUi runs in the body, so every widget it names exists from here on.
ContactUs::ContactUs(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ContactUs>())
{
    ui->setupUi(this);
    // A list that gets the focus first makes its first row current, which
    // would replace the opening sentence before the user has chosen.
    ui->okButton->setFocus();

    // Counting starts at zero and is pre-incremented, so the first row reads "1. " followed by its
    // place and the last reads "19. ".
    int number = 0;
    for (const ServiceCentre& centre : serviceCentres) {
        const QString place = QString::fromUtf8(centre.place);
        ui->listWidget->addItem(QStringLiteral("%1. %2").arg(++number).arg(place));
        // The text is set as HTML, so place and address are escaped: an apostrophe or an ampersand
        // in a name stays literal text. tr() wraps the whole template, so a translation keeps the
        // %1 to %3 placeholders.
        contacts.append(tr("Contact: <b>Tessaris Care Centre, %1</b><br>%2<br>Phone: %3<br>"
                           "Open Saturday to Thursday, 10:00 to 19:00")
                            .arg(place.toHtmlEscaped(), QString::fromUtf8(centre.address).toHtmlEscaped(),
                                 QString::fromUtf8(centre.phone)));
    }
}

// Defined here, where Ui::ContactUs is complete, because the unique_ptr needs the full type to
// delete it.
ContactUs::~ContactUs() = default;

void ContactUs::on_listWidget_currentRowChanged(int row)
{
    // -1 when the list loses its current row; the last text stays.
    if (row < 0 || row >= contacts.size())
        return;
    // at() with the bounds already checked above; the row indexes contacts because both were
    // filled in the same order.
    ui->textEdit->setHtml(contacts.at(row));
}
