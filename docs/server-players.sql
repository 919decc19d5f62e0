-- The players' login of a class server: it may add guesses and read them,
-- never change or remove one. Run it as a superuser (or a role that may
-- create roles), connected to the class's database, after
-- velmora --init-server has made the tables:
--   psql -d velmora -v player_password='the class password' -f server-players.sql
CREATE ROLE velmora_player LOGIN PASSWORD :'player_password';
GRANT CONNECT ON DATABASE :"DBNAME" TO velmora_player;
GRANT USAGE ON SCHEMA velmora TO velmora_player;
GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA velmora TO velmora_player;
