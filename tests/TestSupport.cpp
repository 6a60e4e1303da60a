#include "tests/TestSupport.h"

#include "core/Schema.h"

TestDatabase::TestDatabase()
{
    m_path = m_dir.path() + QStringLiteral("/rir.wld");
    schema::createFile(m_path, kKey, kAdminPassword);
    m_db.open(m_path, kKey);
}
