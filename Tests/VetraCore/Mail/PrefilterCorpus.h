#pragma once

// A fixed synthetic corpus for the prefilter: 200 mails that must stay on the machine (one-time
// codes, bank notices, card statements, UPI payments, in many wordings and from many senders)
// and 200 ordinary mails, some of which share words with them (codes of other kinds, order and
// ticket numbers, "account" and "statement" in other senses, amounts, dates and years). The same
// seed always gives the same mails. Shared by the prefilter test and its benchmark.

#include "VetraCore/Mail/MailModel.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vetra::test::prefiltercorpus {

// A small deterministic generator, so the corpus is the same on every machine.
class Dice {
public:
    explicit Dice(quint32 seed) : state_(seed) {}
    quint32 next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int below(int n) { return int(next() % quint32(n)); }
    template <class T> const T& pick(const QList<T>& list) { return list.at(below(int(list.size()))); }
    QString digits(int n) {
        QString out;
        for (int i = 0; i < n; ++i)
            out.append(QChar(u'0' + (i == 0 ? 1 + below(9) : below(10))));
        return out;
    }
    QString amount() {
        return QString::number(100 + below(90000)) + (below(2) ? QStringLiteral(".00") : QString());
    }

private:
    quint32 state_;
};

inline MailMessage mail(const QString& id, const QString& from, const QString& subject, const QString& body) {
    MailMessage m;
    m.id = id;
    m.threadId = id;
    m.from = MailAddress{std::nullopt, from};
    m.to = {MailAddress{std::nullopt, QStringLiteral("me@example.com")}};
    m.subject = subject;
    m.body = body;
    m.snippet = body.left(100);
    m.date = QStringLiteral("2026-09-18T05:00:00.000Z");
    m.labels = {QStringLiteral("INBOX")};
    return m;
}

inline QList<MailMessage> protectedMails() {
    Dice d(20260918);
    const QStringList banks = {
        "alerts@hdfcbank.net",      "noreply@icicibank.com",     "info@axisbank.com",
        "alerts@kotak.com",         "update@sbi.co.in",          "cards@sbicard.com",
        "alerts@yesbank.in",        "noreply@idfcfirstbank.com", "estatement@aubank.in",
        "alerts@federalbank.co.in", "service@paytm.com",         "noreply@phonepe.com",
        "alerts@hsbc.co.in",        "statements@citibank.co.in", "no-reply@amazonpay.in"};
    const QStringList anyone = {"noreply@accounts.example", "security@shop.example", "verify@app.example",
                                "no-reply@travel.example", "support@service.example"};
    const QStringList handles = {"okhdfcbank", "okicici", "oksbi", "okaxis", "ybl",
                                 "ibl",        "axl",     "paytm", "upi"};
    const QStringList merchants = {"swiggy", "zomato", "bigbasket", "irctc", "uber", "ola", "myntra", "jio"};
    QList<MailMessage> out;
    for (int i = 0; i < 200; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        const QString code = d.digits(4 + d.below(5));
        const QString acct = d.digits(4);
        const QString amt = d.amount();
        switch (i % 10) {
        case 0:
            out.append(mail(id, d.pick(anyone), QStringLiteral("Your OTP"),
                            code + QStringLiteral(" is your OTP. Do not share it with anyone.")));
            break;
        case 1:
            out.append(mail(id, d.pick(anyone), QStringLiteral("Sign-in verification code"),
                            QStringLiteral("Use verification code ") + code +
                                QStringLiteral(" to finish signing in. It expires in 10 minutes.")));
            break;
        case 2:
            out.append(mail(id, d.pick(banks), QStringLiteral("One-time password for your transaction"),
                            QStringLiteral("Your one time password is ") + code +
                                QStringLiteral(". Never share your MPIN or CVV.")));
            break;
        case 3:
            out.append(mail(id, d.pick(banks), QStringLiteral("Transaction alert"),
                            QStringLiteral("INR ") + amt +
                                QStringLiteral(" has been debited from your A/c XX") + acct +
                                QStringLiteral(" on 17-09-26. Available balance: INR ") + d.amount() + "."));
            break;
        case 4:
            out.append(mail(id, d.pick(banks), QStringLiteral("Money received"),
                            QStringLiteral("Rs. ") + amt + QStringLiteral(" credited to account ending ") +
                                acct + QStringLiteral(" by NEFT.")));
            break;
        case 5:
            out.append(mail(id, d.pick(banks), QStringLiteral("Your credit card statement"),
                            QStringLiteral("Your statement for September is ready. Total amount due: Rs. ") +
                                amt + QStringLiteral(". Payment due date: 0") +
                                QString::number(1 + d.below(9)) + QStringLiteral(" Oct 2026.")));
            break;
        case 6:
            out.append(mail(id, d.pick(anyone), QStringLiteral("Your e-statement is here"),
                            QStringLiteral("Minimum amount due on your card ending ") + acct +
                                QStringLiteral(" is shown inside.")));
            break;
        case 7:
            out.append(mail(id, d.pick(anyone), QStringLiteral("Payment successful"),
                            QStringLiteral("You paid Rs ") + amt + QStringLiteral(" to ") +
                                d.pick(merchants) + QStringLiteral("@") + d.pick(handles) +
                                QStringLiteral(".")));
            break;
        case 8:
            out.append(mail(id, d.pick(anyone), QStringLiteral("Payment update"),
                            QStringLiteral("UPI Ref No: ") + d.digits(12) +
                                QStringLiteral(". Your payment to ") + d.pick(merchants) +
                                QStringLiteral(" went through.")));
            break;
        default:
            out.append(mail(id, d.pick(anyone), QStringLiteral("Mandate notice"),
                            QStringLiteral("Your UPI autopay mandate executed: \u20B9") + amt +
                                QStringLiteral(" deducted for ") + d.pick(merchants) + QStringLiteral(".")));
            break;
        }
    }
    return out;
}

inline QList<MailMessage> ordinaryMails() {
    Dice d(918);
    const QStringList people = {"ira@lumen.example",         "kabir@northbeam.example", "friend@mail.example",
                                "notifications@git.example", "news@letter.example",     "orders@shop.example",
                                "bookings@travel.example",   "team@calendar.example",   "hr@company.example"};
    const QStringList days = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
    QList<MailMessage> out;
    for (int i = 0; i < 200; ++i) {
        const QString id = QStringLiteral("o%1").arg(i);
        const QString n = d.digits(4 + d.below(4));
        const QString day = d.pick(days);
        QString subject, body;
        switch (i % 20) {
        case 0:
            subject = QStringLiteral("Lunch on ") + day + u'?';
            body = QStringLiteral("Want to grab lunch at 1? The new place on 12th Main opened in 2026.");
            break;
        case 1:
            subject = QStringLiteral("Your order #") + n + QStringLiteral(" has shipped");
            body =
                QStringLiteral("Order ") + n + QStringLiteral(" is on its way and arrives by ") + day + u'.';
            break;
        case 2:
            subject = QStringLiteral("[pindle] Pull request #") + n.left(4) + QStringLiteral(" merged");
            body = QStringLiteral("The code review is done and CI passed in 4123 ms.");
            break;
        case 3:
            subject = QStringLiteral("Meeting moved");
            body = QStringLiteral("Standup moves to 10:15 on ") + day + QStringLiteral(" 21 September 2026.");
            break;
        case 4:
            subject = QStringLiteral("Quarterly report");
            body = QStringLiteral(
                "Revenue grew 12 percent over 2025. The statement of work for Q4 is attached.");
            break;
        case 5:
            subject = QStringLiteral("Your account settings were updated");
            body = QStringLiteral("You changed your display name. If this was not you, reset your password.");
            break;
        case 6:
            subject = QStringLiteral("Flight booking confirmed");
            body = QStringLiteral("PNR ") + n + QStringLiteral(". Flight 6E ") + n.left(4) +
                   QStringLiteral(" departs at 0640 from Bengaluru.");
            break;
        case 7:
            subject = QStringLiteral("Invoice INV-") + n;
            body = QStringLiteral("Please find invoice INV-") + n +
                   QStringLiteral(" for 18,000 attached. Net 30.");
            break;
        case 8:
            subject = QStringLiteral("Security update for your laptop");
            body =
                QStringLiteral("Install update ") + n + QStringLiteral(" before Friday to stay protected.");
            break;
        case 9:
            subject = QStringLiteral("Weekly newsletter");
            body = QStringLiteral("This week: agents, chips and the 2027 roadmap. Read online.");
            break;
        case 10:
            subject = QStringLiteral("Dinner plans");
            body = QStringLiteral("Table for 4 at 8 pm, booking ref ") + n + u'.';
            break;
        case 11:
            subject = QStringLiteral("Re: budget");
            body = QStringLiteral("We can spend up to 25,000 on the shoot. Can you confirm by ") + day + u'?';
            break;
        case 12:
            subject = QStringLiteral("Ticket PINDLE-") + n.left(3) + QStringLiteral(" assigned to you");
            body = QStringLiteral("Steps to reproduce: open the panel, wait 2000 ms, click twice.");
            break;
        case 13:
            // Every other one talks about a one-time password screen next to a number: the
            // prefilter cannot tell it from a real code and keeps it on the machine.
            if ((i / 20) % 2 == 0) {
                subject = QStringLiteral("Design review: OTP entry screen");
                body = QStringLiteral("Mock-ups for the new OTP screen are in frame ") + n.left(4) +
                       QStringLiteral(". Comments by Friday please.");
            } else {
                subject = QStringLiteral("Photos from the trip");
                body = QStringLiteral("Here are the 1200 photos from Goa. Album code: summer") + n.left(2) +
                       u'.';
            }
            break;
        case 14:
            subject = QStringLiteral("Your parcel is out for delivery");
            body =
                QStringLiteral("Tracking number ") + n + n + QStringLiteral(". Delivery between 2 and 6 pm.");
            break;
        case 15:
            subject = QStringLiteral("Conference talk accepted");
            body = QStringLiteral("Your talk is slot ") + n.left(4) + QStringLiteral(" on 31 October 2026.");
            break;
        case 16:
            subject = QStringLiteral("Subscription renewed");
            body = QStringLiteral("Your plan renews every year. Visit your account page to change it.");
            break;
        case 17:
            subject = QStringLiteral("Team offsite");
            body = QStringLiteral("The offsite is 9 to 11 October. Room ") + n.left(4) +
                   QStringLiteral(" is booked.");
            break;
        case 18:
            subject = QStringLiteral("Recipe you asked for");
            body = QStringLiteral("Bake at 180 degrees for 35 minutes. Serves 6.");
            break;
        default:
            subject = QStringLiteral("Build ") + n + QStringLiteral(" passed");
            body = QStringLiteral("All 1843 tests passed on main.");
            break;
        }
        out.append(mail(id, d.pick(people), subject, body));
    }
    return out;
}

} // namespace vetra::test::prefiltercorpus
