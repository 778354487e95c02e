-- Template configuration database. Every configuration file starts as a copy.
PRAGMA encoding = 'UTF-8';
BEGIN;
CREATE TABLE core_revisions (tarn4_revision INTEGER, ferrolyn_revision INTEGER);
INSERT INTO core_revisions VALUES (67328, 67328);
COMMIT;
