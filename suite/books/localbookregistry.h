#pragma once

#include <QMutex>
#include <QString>

#include <map>
#include <memory>

// The one object per local book name, made and read on first use.
template <class Book>
class LocalBookRegistry {
public:
    template <class Make>
    Book* book(const QString& name, Make make)
    {
        QMutexLocker lock(&m_mutex);
        std::unique_ptr<Book>& slot = m_books[name];
        if (!slot) {
            slot.reset(make());
            slot->load();
        }
        return slot.get();
    }

    void drop(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        m_books.erase(name);
    }

private:
    QMutex m_mutex;
    std::map<QString, std::unique_ptr<Book>> m_books;
};
