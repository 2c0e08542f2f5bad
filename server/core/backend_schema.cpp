#include "server/core/backend_schema.h"

namespace backend {

const std::vector<Migration> &backendMigrations()
{
    static const std::vector<Migration> migrations = {
        {1,
         {
             QStringLiteral("CREATE TABLE accounts("
                            " uid TEXT PRIMARY KEY,"
                            " email TEXT UNIQUE,"
                            " password_hash TEXT,"
                            " display_name TEXT,"
                            " disabled INTEGER NOT NULL DEFAULT 0,"
                            " custom_auth INTEGER NOT NULL DEFAULT 0,"
                            " created_ms INTEGER NOT NULL,"
                            " last_login_ms INTEGER,"
                            " password_updated_ms INTEGER,"
                            " valid_since_s INTEGER NOT NULL)"),
             // Refresh tokens are kept only as their SHA-256 hashes.
             QStringLiteral("CREATE TABLE refresh_tokens("
                            " token_hash BLOB PRIMARY KEY,"
                            " uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,"
                            " provider TEXT NOT NULL,"
                            " claims TEXT NOT NULL,"
                            " auth_time_s INTEGER NOT NULL,"
                            " created_s INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX refresh_tokens_uid ON refresh_tokens(uid)"),
             QStringLiteral("CREATE TABLE password_reset_requests("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,"
                            " requested_ms INTEGER NOT NULL)"),
             QStringLiteral("CREATE TABLE documents("
                            " name TEXT PRIMARY KEY,"
                            " parent TEXT NOT NULL,"
                            " collection_id TEXT NOT NULL,"
                            " fields TEXT NOT NULL,"
                            " create_us INTEGER NOT NULL,"
                            " update_us INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX documents_parent ON documents(parent)"),
             QStringLiteral("CREATE INDEX documents_collection ON documents(collection_id)"),
             // Object bytes live in files named by storage_key, a minted id; the object name never becomes
             // a file path.
             QStringLiteral("CREATE TABLE files("
                            " bucket TEXT NOT NULL,"
                            " name TEXT NOT NULL,"
                            " storage_key TEXT NOT NULL UNIQUE,"
                            " content_type TEXT NOT NULL,"
                            " size INTEGER NOT NULL,"
                            " md5 TEXT NOT NULL,"
                            " generation INTEGER NOT NULL,"
                            " created_us INTEGER NOT NULL,"
                            " updated_us INTEGER NOT NULL,"
                            " download_tokens TEXT NOT NULL,"
                            " metadata TEXT NOT NULL,"
                            " PRIMARY KEY(bucket, name))"),
         }},
        // The uids of deleted accounts: a custom token minted for one never makes the account again.
        {2,
         {
             QStringLiteral("CREATE TABLE deleted_accounts(uid TEXT PRIMARY KEY, deleted_ms INTEGER NOT NULL)"),
         }},
        // The query index of the document database: a row per document and field path (maps entered)
        // with an order-preserving key of the value, and one for the name (path X'00'), each with the
        // document's collection (an id of document_parents) and the key of its id. Built from the stored
        // documents by the document store when `built` is 0.
        {3,
         {
             QStringLiteral("CREATE TABLE document_parents(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE)"),
             QStringLiteral("CREATE TABLE document_keys("
                            " doc_id INTEGER NOT NULL,"
                            " parent_id INTEGER NOT NULL,"
                            " path BLOB NOT NULL,"
                            " key BLOB NOT NULL,"
                            " id_key BLOB NOT NULL)"),
             QStringLiteral("CREATE INDEX document_keys_order ON document_keys(parent_id, path, key, id_key)"),
             QStringLiteral("CREATE INDEX document_keys_doc ON document_keys(doc_id, path)"),
             // Lists page by name within a collection; this index serves every lookup by parent too.
             QStringLiteral("CREATE INDEX documents_parent_name ON documents(parent, name)"),
             QStringLiteral("DROP INDEX documents_parent"),
             QStringLiteral("CREATE TABLE document_index_state(built INTEGER NOT NULL)"),
             QStringLiteral("INSERT INTO document_index_state(built) VALUES(0)"),
         }},
    };
    return migrations;
}

} // namespace backend
